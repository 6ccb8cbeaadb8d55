#include "VideoSupportTicketModel.h"

#include "SettingsStore.h"
#include "VideoCloudJson.h"
#include "VideoLanguage.h"
#include "VideoSupportConfiguration.h"
#include "VideoSupportHistory.h"
#include "VideoSupportPhotos.h"
#include "VideoSupportSubmission.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString DefaultTopic = QStringLiteral("Download Failed");
const QString CustomTopic = QStringLiteral("Other / Custom");

QString pngDataURL(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// A character that starts a new line, or NUL.
bool breaksLine(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029 || u == 0)
            return true;
    }
    return false;
}

struct PickResult
{
    QList<VideoSupportTicketModel::Photo> photos;
    QString warning;
};

} // namespace

bool isValidReplyEmail(const QString &text)
{
    if (userPerceivedLength(text, 255) > 254)
        return false;
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@<>]+@[^\\s@<>]+\\.[^\\s@<>]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

VideoSupportTicketModel::VideoSupportTicketModel(SettingsStore *defaults, QObject *parent)
    : QObject(parent)
    , m_topic(DefaultTopic)
    , m_defaults(defaults ? defaults : SettingsStore::instance())
    , m_history(new VideoSentTicketList(this))
    , m_endpoint(VideoSupportConfiguration::endpoint())
{
    reloadSentHistory();
    if (m_defaults) {
        // Each change of the stored history (ours, or the account's sync) is read back once control
        // returns to the event loop, never in the middle of one of our own operations.
        connect(m_defaults, &SettingsStore::valueChanged, this, [this](const QString &key) {
            if (key == QLatin1String(VideoSupportHistory::HistoryKey))
                reloadSentHistory();
        }, Qt::QueuedConnection);
    }
}

VideoSupportTicketModel::~VideoSupportTicketModel() = default;

const QStringList &VideoSupportTicketModel::supportTopics()
{
    static const QStringList topics{DefaultTopic, QStringLiteral("Slow Speed / Format Issue"),
                                    QStringLiteral("Browser Session / Login"), QStringLiteral("App Crash / UI Bug"),
                                    CustomTopic};
    return topics;
}

void VideoSupportTicketModel::setName(const QString &name)
{
    if (name != m_name) {
        m_name = name;
        emit nameChanged();
    }
}

void VideoSupportTicketModel::setTopic(const QString &topic)
{
    if (topic != m_topic) {
        m_topic = topic;
        emit topicChanged();
    }
}

void VideoSupportTicketModel::setCustomTitle(const QString &title)
{
    if (title != m_customTitle) {
        m_customTitle = title;
        emit customTitleChanged();
    }
}

void VideoSupportTicketModel::setDetails(const QString &details)
{
    if (details != m_details) {
        m_details = details;
        emit detailsChanged();
    }
}

void VideoSupportTicketModel::setEmail(const QString &email)
{
    if (email != m_email) {
        m_email = email;
        emit emailChanged();
    }
}

bool VideoSupportTicketModel::emailHint() const
{
    return !m_email.isEmpty() && !isValidReplyEmail(m_email.trimmed());
}

QVariantList VideoSupportTicketModel::photoRows() const
{
    QVariantList rows;
    for (const Photo &photo : m_photos) {
        rows.append(QVariantMap{{"id", VideoCloudJson::uuidText(photo.id)},
                                {"url", photo.url},
                                {"fileName", photo.url.fileName()},
                                {"thumbnail", pngDataURL(photo.thumbnail)}});
    }
    return rows;
}

QString VideoSupportTicketModel::chatURL() const
{
    return VideoSupportConfiguration::chatURL().toString();
}

QString VideoSupportTicketModel::effectiveTitle() const
{
    const QString custom = m_customTitle.trimmed();
    if (!custom.isEmpty())
        return custom;
    return m_topic == CustomTopic ? QString() : m_topic;
}

std::optional<QString> VideoSupportTicketModel::validationMessage() const
{
    if (m_name.trimmed().isEmpty())
        return QStringLiteral("Please enter your name.");
    const QString title = effectiveTitle();
    if (title.isEmpty())
        return QStringLiteral("Please enter a problem title.");
    if (m_details.trimmed().isEmpty())
        return QStringLiteral("Please describe the problem.");
    if (!isValidReplyEmail(m_email.trimmed()))
        return QStringLiteral("Please enter a valid reply email address.");
    if (breaksLine(m_name + m_email + title))
        return QStringLiteral("Name, email and title must each be on one line.");
    return std::nullopt;
}

void VideoSupportTicketModel::attachPhotos(const QList<QUrl> &picked)
{
    if (m_checkingPhotos)
        return;
    setWarning({});
    setStatus({});
    QList<QUrl> urls;
    for (const QUrl &url : picked) {
        if (std::none_of(m_photos.cbegin(), m_photos.cend(), [&](const Photo &p) { return p.url == url; }))
            urls.append(url);
    }
    if (m_photos.size() + urls.size() > SupportPhotoLimit) {
        setWarning(QStringLiteral("Attach up to 3 photos. Remove a photo or select fewer files."));
        return;
    }
    if (urls.isEmpty())
        return;
    setCheckingPhotos(true);
    QtConcurrent::run([urls] {
        PickResult result;
        for (const QUrl &url : urls) {
            VideoSupportPhotoCheck check = checkSupportPhoto(url);
            if (!check.warning.isEmpty())
                return PickResult{{}, check.warning};
            result.photos.append(Photo{QUuid::createUuid(), url, check.thumbnail});
        }
        return result;
    }).then(this, [this](const PickResult &result) {
        setCheckingPhotos(false);
        if (!result.warning.isEmpty()) {
            setWarning(result.warning);
            return;
        }
        m_photos.append(result.photos);
        emit photosChanged();
    });
}

void VideoSupportTicketModel::removePhoto(const QString &id)
{
    const auto removed = m_photos.removeIf([&](const Photo &photo) { return VideoCloudJson::uuidText(photo.id) == id; });
    if (removed > 0)
        emit photosChanged();
}

void VideoSupportTicketModel::submit()
{
    if (m_sending || m_checkingPhotos)
        return;
    setWarning({});
    setStatus({});
    if (!m_endpoint) {
        setWarning(QStringLiteral("Support submission is not configured yet. A live HTTPS support endpoint/key is "
                                  "required. You can contact us with the WhatsApp button above."));
        return;
    }
    if (const auto message = validationMessage()) {
        setWarning(*message);
        return;
    }
    setSending(true);
    const QString title = effectiveTitle();
    const QString details = m_details;
    const QString email = m_email;
    const VideoSupportFields fields{
        {supportFormFieldNames[0], m_name.trimmed()},
        {supportFormFieldNames[1], m_email.trimmed()},
        {supportFormFieldNames[2], title},
        {supportFormFieldNames[3], supportMessageText(m_details)},
    };
    QList<QUrl> photos;
    for (const Photo &photo : std::as_const(m_photos))
        photos.append(photo.url);
    sendSupportTicket(*m_endpoint, fields, photos, nullptr, m_idleLimit)
        .then(this, [this, title, details, email, count = qint64(photos.size())](
                        const std::optional<VideoSupportSubmissionError> &error) {
            if (error)
                failSubmission(error->description());
            else
                finishSubmission(title, details, email, count);
        });
}

void VideoSupportTicketModel::finishSubmission(const QString &title, const QString &details, const QString &email,
                                               qint64 photoCount)
{
    recordSentTicket(title, details, email, photoCount, QDateTime::currentDateTimeUtc());
    setName({});
    setEmail({});
    setTopic(DefaultTopic);
    setCustomTitle({});
    setDetails({});
    if (!m_photos.isEmpty()) {
        m_photos.clear();
        emit photosChanged();
    }
    setStatus(QStringLiteral("Message sent! We'll reply to your email soon."));
    setSending(false);
}

void VideoSupportTicketModel::failSubmission(const QString &text)
{
    setWarning(text);
    setSending(false);
}

void VideoSupportTicketModel::recordSentTicket(const QString &title, const QString &details, const QString &email,
                                               qint64 photoCount, const QDateTime &sentAt)
{
    SentTicket ticket;
    ticket.id = QUuid::createUuid();
    ticket.title = title;
    ticket.sentAt = VideoCloudJson::referenceSecondsFromDate(sentAt);
    ticket.preview = userPerceivedPrefix(details.trimmed(), 240);
    ticket.email = email.trimmed();
    ticket.photoCount = photoCount;
    ticket.message = details;

    QList<SentTicket> tickets = m_history->tickets();
    tickets.prepend(ticket);
    setHistory(tickets);
    if (!m_defaults)
        return;
    const QVariant owner = m_defaults->value(QLatin1String(VideoSupportHistory::ActiveOwnerKey));
    if (owner.typeId() == QMetaType::QString) {
        QVariantMap owners = VideoSupportHistory::loadOwners(*m_defaults);
        owners.insert(VideoCloudJson::uuidText(ticket.id), owner.toString());
        m_defaults->setValue(QLatin1String(VideoSupportHistory::OwnersKey), owners);
    }
    // When unreadable stored bytes could not be kept aside they stay, and the ticket lives in memory.
    VideoSupportHistory::save(*m_defaults, tickets);
}

void VideoSupportTicketModel::clearSentHistory()
{
    setHistory({});
    if (m_defaults)
        VideoSupportHistory::clear(*m_defaults);
}

void VideoSupportTicketModel::reloadSentHistory()
{
    setHistory(m_defaults ? VideoSupportHistory::load(*m_defaults) : QList<SentTicket>());
}

void VideoSupportTicketModel::openSupportChat()
{
    if (!QDesktopServices::openUrl(VideoSupportConfiguration::chatURL()))
        setWarning(QStringLiteral("Couldn’t open WhatsApp. Try the link in your browser."));
}

QString VideoSupportTicketModel::sentDateText(const QDateTime &sentAt, const QString &language) const
{
    return mediumDateTimeText(sentAt, language);
}

void VideoSupportTicketModel::setWarning(const QString &text)
{
    if (text != m_warning) {
        m_warning = text;
        emit warningChanged();
    }
}

void VideoSupportTicketModel::setStatus(const QString &text)
{
    if (text != m_status) {
        m_status = text;
        emit statusChanged();
    }
}

void VideoSupportTicketModel::setSending(bool sending)
{
    if (sending != m_sending) {
        m_sending = sending;
        emit sendingChanged();
    }
}

void VideoSupportTicketModel::setCheckingPhotos(bool checking)
{
    if (checking != m_checkingPhotos) {
        m_checkingPhotos = checking;
        emit checkingPhotosChanged();
    }
}

void VideoSupportTicketModel::setHistory(const QList<SentTicket> &tickets)
{
    if (m_history->assign(tickets))
        emit historyChanged();
}
