/*
 * Downloads one HTTP body into a staging file and moves it into place once the answer proves
 * complete. run() blocks in a local event loop while the reply's signals drive readAvailable() and
 * replyFinished(). Cancel, pause and resume arrive from other threads as queued calls, so the
 * transfer's fields need no lock. A timeout, failure or cancel records its cause in m_stop before
 * aborting the reply; didComplete() turns that cause into the result text, commits or removes the
 * staging file, and ends the loop.
 */
#include "DirectVideoTransfer.h"

#include "DownloadResult.h"
#include "FileCommit.h"
#include "TransferMarkerLine.h"
#include "VideoDownloadCancellation.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <mutex>

namespace {

using DownloadResult::cancelledText;
const QString refusedText = QStringLiteral("The video server refused the download.");
const QString timedOutText = QStringLiteral("The request timed out.");

bool isControl(QChar c)
{
    const auto category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// ".<name>.partial-<UUID>", with the name shortened as far as needed for the whole to stay within the
// file system's 255 bytes: any name that fits itself must be stageable.
QString stagingFileName(const QString &name)
{
    // The tail is 45 ASCII bytes (9 for “.partial-”, 36 for the UUID), so with the leading dot up
    // to 209 bytes of the name are kept.
    const QString tail = QStringLiteral(".partial-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    constexpr qsizetype NameMax = 255;
    QString kept = name;
    // The limit is in UTF-8 bytes while chop() counts UTF-16 units, so a surrogate pair goes as a
    // whole; half of one would not encode.
    while (!kept.isEmpty() && 1 + kept.toUtf8().size() + tail.size() > NameMax)
        kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() ? 2 : 1);
    return u'.' + kept + tail;
}

// Writes all of `data`, or returns the system's reason why not ("No space left on device"); QFile only
// says "Unknown error" after a write that stopped short, which is how a full disk shows.
std::optional<QString> writeFully(int fd, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return sets no errno and could loop forever if retried, so it is reported as an
        // I/O error.
        if (n <= 0)
            return QString::fromLocal8Bit(strerror(n < 0 ? errno : EIO));
        written += n;
    }
    return std::nullopt;
}

} // namespace

// The handle's view of a transfer: it may be called from any thread and outlive the transfer, so every
// call is queued to the transfer's own thread, and dropped once the transfer is gone.
class DirectTransferControl final : public CancellableTask {
public:
    explicit DirectTransferControl(DirectVideoTransfer *transfer) : m_transfer(transfer) {}
    void cancel() override { post([](DirectVideoTransfer *t) { t->cancelRequested(); }); }
    void suspend() override { post([](DirectVideoTransfer *t) { t->setPaused(true); }); }
    void resume() override { post([](DirectVideoTransfer *t) { t->setPaused(false); }); }
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_transfer = nullptr;
    }

private:
    // The lock is held until the call is queued, so detach() in the destructor cannot finish
    // between the null check and the posting. A call still queued when the transfer is destroyed
    // is discarded by Qt with its receiver.
    void post(void (*action)(DirectVideoTransfer *))
    {
        std::lock_guard lock(m_mutex);
        if (DirectVideoTransfer *transfer = m_transfer)
            QMetaObject::invokeMethod(transfer, [transfer, action] { action(transfer); }, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    DirectVideoTransfer *m_transfer;
};

QString directTransferFileName(const QUrl &url)
{
    // Split while still encoded, so that %2F is no separator: “/v/clip%20one.mp4/” gives “clip
    // one.mp4”, but “/v/a%2Fb.mp4” decodes to “a/b.mp4” and falls back to “video.mp4”.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString name = QUrl::fromPercentEncoding(path.section(u'/', -1).toUtf8());
    const bool usable = !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/')
        && name.toUtf8().size() <= 255 && std::none_of(name.begin(), name.end(), isControl);
    return usable ? name : QStringLiteral("video.mp4");
}

DirectVideoTransfer::DirectVideoTransfer(QString destination, std::function<void(const QString &)> progress,
                                         std::shared_ptr<VideoDownloadCancellation> cancellation)
    : m_destination(std::move(destination)), m_progress(std::move(progress)), m_cancellation(std::move(cancellation)),
      m_control(std::make_shared<DirectTransferControl>(this))
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // The cause is set before abort(), which can emit finished() at once and so run
        // didComplete() inside this call.
        m_stop = Stop::TimedOut;
        if (m_reply)
            m_reply->abort();
    });
}

DirectVideoTransfer::~DirectVideoTransfer()
{
    m_control->detach();
    if (m_staged.isOpen())
        m_staged.close();
    if (!m_staged.fileName().isEmpty())
        QFile::remove(m_staged.fileName());
}

QString DirectVideoTransfer::run(const QUrl &url, std::chrono::milliseconds idleLimit)
{
    m_origin = originOf(url.toString(QUrl::FullyEncoded));
    if (m_cancellation) {
        m_cancellation->attachTask(m_control);
        // Looked at after attaching, so a cancel made before the handle knew this task ends the
        // run here, before any request is sent.
        if (m_cancellation->isCancelled())
            return m_result = cancelledText;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Media is saved byte for byte: no transparent decompression, whose size would not match the
    // announced length.
    request.setRawHeader("Accept-Encoding", "identity");
    QEventLoop loop;
    m_loop = &loop;
    m_reply = network.get(request);
    // Bounded buffering: while paused nothing is read, so the connection stalls instead of filling memory.
    m_reply->setReadBufferSize(1 << 20);
    m_idle.setInterval(idleLimit);
    if (!m_paused)
        m_idle.start();
    const auto sawData = [this] {
        if (!m_paused)
            m_idle.start();
    };
    connect(m_reply, &QNetworkReply::metaDataChanged, this, sawData);
    connect(m_reply, &QNetworkReply::downloadProgress, this, sawData);
    connect(m_reply, &QNetworkReply::readyRead, this, &DirectVideoTransfer::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &DirectVideoTransfer::replyFinished);
    if (!m_done)
        loop.exec();
    m_idle.stop();
    delete m_reply;
    m_reply = nullptr;
    m_loop = nullptr;
    return m_result;
}

void DirectVideoTransfer::didWriteData(qint64 written, qint64 expected, Clock::time_point now)
{
    const double dt = std::chrono::duration<double>(now - m_lastSample).count();
    // A skipped call leaves the last sample untouched, so the next report's speed covers the whole
    // gap since the last one made.
    if (m_sampledBytes >= 1 && dt < 0.25 && written != expected)
        return;
    if (dt > 0) {
        const double instant = double(written - m_sampledBytes) / dt;
        // Smoothed speed: after 1000 B/s, an instant rate of 2000 gives 0.65 × 2000 + 0.35 × 1000
        // = 1650.
        m_sampledSpeed = m_sampledSpeed == 0 ? instant : instant * 0.65 + m_sampledSpeed * 0.35;
    }
    m_lastSample = now;
    m_sampledBytes = written;
    QJsonObject record{{"downloaded_bytes", double(written)},
                       {"speed", m_sampledSpeed},
                       {"filename", QFileInfo(m_destination).fileName()},
                       {"status", "downloading"}};
    if (expected > 0) {
        const double remaining = expected - written < 1 ? 0 : double(expected - written);
        record.insert(QLatin1String("total_bytes"), double(expected));
        // With 6600 bytes left at 1650 B/s the estimate is 4 seconds; a speed of 1 or less divides
        // by 1, which also rules out a division by zero.
        record.insert(QLatin1String("eta"), remaining / (m_sampledSpeed <= 1 ? 1 : m_sampledSpeed));
    }
    if (m_progress)
        m_progress(TransferMarkerLine::Progress + QStringLiteral("direct|direct|")
                   + QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

// Cause and text are stored before abort(), because didComplete() may run inside it and reads
// both.
void DirectVideoTransfer::fail(const QString &text)
{
    m_stop = Stop::Failed;
    m_result = text;
    m_reply->abort();
}

void DirectVideoTransfer::readAvailable()
{
    if (!m_reply)
        return;
    if (m_stop == Stop::Refused) {
        // Qt fails an error answer only once its body has arrived, and aborting before that makes it
        // report twice; an error page is short, so it is read and dropped, unless it goes on and on.
        m_refusedBytes += m_reply->readAll().size();
        if (m_refusedBytes > 65536 && m_reply->isRunning())
            m_reply->abort();
        return;
    }
    if (m_stop != Stop::None || (m_paused && !m_finishPending))
        return;
    if (!m_statusChecked) {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
            m_stop = Stop::Refused;
            readAvailable();
            return;
        }
        m_statusChecked = true;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_expected = length.isValid() ? length.toLongLong() : -1;
    }
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    if (!m_staged.isOpen()) {
        const QFileInfo destination(m_destination);
        m_staged.setFileName(destination.dir().filePath(stagingFileName(destination.fileName())));
        // NewOnly refuses an existing file, and Unbuffered matters because writeFully() writes to
        // the descriptor behind QFile's back.
        if (!m_staged.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            const QString reason = m_staged.errorString();
            // Cleared so that the cleanup does not delete a file this transfer did not create.
            m_staged.setFileName(QString());
            return fail(reason);
        }
        m_stagedMark = TransferOwnerMark::markFile(m_staged.fileName());
        if (!m_stagedMark)
            return fail(QStringLiteral("The partial file “%1” was removed.").arg(QFileInfo(m_staged.fileName()).fileName()));
    }
    if (const std::optional<QString> error = writeFully(m_staged.handle(), data))
        return fail(*error);
    m_written += data.size();
    didWriteData(m_written, m_expected);
}

void DirectVideoTransfer::replyFinished()
{
    m_idle.stop();
    // A clean end during a pause is held back with the unread data still in the reply; an error or
    // a recorded stop completes at once, paused or not.
    if (m_paused && m_stop == Stop::None && m_reply->error() == QNetworkReply::NoError) {
        m_finishPending = true;
        return;
    }
    didComplete();
}

void DirectVideoTransfer::didComplete()
{
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    const QNetworkReply::NetworkError error = m_reply->error();
    if (m_stop == Stop::None && error == QNetworkReply::NoError)
        readAvailable(); // whatever arrived after the last readyRead
    if (m_staged.isOpen() && !m_staged.flush() && m_stop == Stop::None) {
        m_stop = Stop::Failed;
        m_result = m_staged.errorString();
    }
    m_staged.close();

    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is tested again because an error answer without a body never gets as far as the
    // check in readAvailable(). A reply that ended cleanly without any HTTP status counts as
    // refused too.
    const bool refused = m_stop == Stop::Refused
        || (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        || (!status.isValid() && error == QNetworkReply::NoError);
    // Order matters: a cancel wins even when its queued call has not arrived yet, and refusal goes
    // before the network error because Qt reports a 404 as an error too. An empty 2xx body has no
    // staging file, so m_result keeps its initial “Download failed.”
    if (m_stop == Stop::Cancelled || (m_cancellation && m_cancellation->isCancelled()))
        m_result = cancelledText;
    else if (m_stop == Stop::TimedOut)
        m_result = timedOutText;
    else if (m_stop == Stop::Failed)
        ; // the reason is already in m_result
    else if (refused)
        m_result = refusedText;
    else if (error != QNetworkReply::NoError)
        m_result = m_reply->errorString();
    else if (!m_staged.fileName().isEmpty())
        commit();

    if (!m_staged.fileName().isEmpty()) {
        QFile::remove(m_staged.fileName());
        m_staged.setFileName(QString());
    }
    m_stagedMark.reset();
    if (m_loop)
        m_loop->quit();
}

// The move runs through the cancellation handle, and a false return is reported as a cancel. The
// path reported is the one commitFile() returns, since it may differ from m_destination when that
// name is taken.
void DirectVideoTransfer::commit()
{
    const QString staged = m_staged.fileName();
    const auto move = [&] {
        QString error;
        const std::optional<QString> committed = commitFile(m_destination, staged, m_origin, &error);
        m_result = committed ? DownloadResult::saved(*committed) : error;
    };
    if (m_cancellation) {
        if (!m_cancellation->performUnlessCancelled(move))
            m_result = cancelledText;
    } else {
        move();
    }
}

void DirectVideoTransfer::setPaused(bool paused)
{
    if (m_done || m_paused == paused)
        return;
    m_paused = paused;
    if (paused) {
        m_idle.stop();
        return;
    }
    if (m_finishPending) {
        didComplete();
        return;
    }
    if (m_reply) {
        m_idle.start();
        // Needed because readyRead was already spent on data that came in during the pause: with
        // the buffer full nothing more arrives, no new signal comes, and the transfer would sit
        // until the idle limit.
        readAvailable();
    }
}

void DirectVideoTransfer::cancelRequested()
{
    if (m_done)
        return;
    m_stop = Stop::Cancelled;
    // A finished reply ignores abort(), so a cancel during a held completion has to finish it
    // directly.
    if (m_finishPending)
        didComplete();
    else if (m_reply)
        m_reply->abort();
}
