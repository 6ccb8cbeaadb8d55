/*
 * Holds the sign-in form's address and password and combines them with the cloud account's working
 * and restoring flags to decide which sign-in actions are enabled. The lockout text is derived
 * from the address and the account's stored lock, and is recomputed when either may have changed
 * and once a second while the panel is active. Signing in, signing out and deleting the history
 * are queued to the event loop, so their callers return before the account acts. The
 * VideoCloudTextsQml methods give the view formatted texts and the synced state of an item.
 */
#include "VideoCloudAccountPanelState.h"

#include "TranslationTables.h"
#include "VideoDisplayTexts.h"
#include "VideoDateText.h"
#include "VideoCloudHistoryModel.h"
#include "VideoCloudAccount.h"
#include "VideoCloudService.h"
#include "VideoCloudSystemBrowser.h"
#include "VideoCloudTexts.h"
#include "VideoLoginDevice.h"

#include <QPointer>

namespace {

// White space at both ends as the e-mail rule counts it: spaces and tabs, not line breaks.
bool blankAddress(const QString &text)
{
    // Empty text never enters the loop and so counts as blank, while a single other character, as
    // in " a", makes the address count as filled.
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

} // namespace

VideoCloudAccountPanelState::VideoCloudAccountPanelState(QObject *parent) : QObject(parent)
{
    // This sets just the interval; setActive() starts and stops the timer, so a hidden panel does
    // not tick.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &VideoCloudAccountPanelState::refreshLockout);
}

void VideoCloudAccountPanelState::setCloud(VideoCloudAccount *cloud)
{
    if (m_cloud == cloud)
        return;
    // Without this the previous account would go on triggering updates here, and returning to it
    // later would connect it twice.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_cloud = cloud;
    if (cloud) {
        m_connections << connect(cloud, &VideoCloudAccount::workingChanged, this,
                                 &VideoCloudAccountPanelState::rulesChanged)
                      << connect(cloud, &VideoCloudAccount::restoringChanged, this,
                                 &VideoCloudAccountPanelState::rulesChanged)
                      // A refused sign-in may have stored a new lock for the address.
                      << connect(cloud, &VideoCloudAccount::messageChanged, this,
                                 &VideoCloudAccountPanelState::refreshLockout);
    }
    emit cloudChanged();
    emit rulesChanged();
    // Locks are looked up through the account, so a new one may give another text, and a null one
    // clears it.
    refreshLockout();
}

void VideoCloudAccountPanelState::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
    emit rulesChanged();
    refreshLockout();
}

void VideoCloudAccountPanelState::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    // Must be worked out before the assignment below overwrites the old value. Going from "abc" to
    // "" hides the password again, so the next one typed starts hidden.
    const bool emptied = !m_password.isEmpty() && password.isEmpty();
    m_password = password;
    emit passwordChanged();
    emit rulesChanged();
    if (emptied)
        setPasswordVisible(false);
}

void VideoCloudAccountPanelState::setPasswordVisible(bool visible)
{
    if (m_passwordVisible == visible)
        return;
    m_passwordVisible = visible;
    emit passwordVisibleChanged();
}

void VideoCloudAccountPanelState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active) {
        // The first tick comes a second after the start, so the text is brought up to date at
        // once.
        refreshLockout();
        m_ticker.start();
    } else {
        m_ticker.stop();
    }
    emit activeChanged();
}

bool VideoCloudAccountPanelState::signInEnabled() const
{
    return m_cloud && !m_cloud->restoring() && !m_cloud->working() && !blankAddress(m_email)
        && !m_password.isEmpty();
}

bool VideoCloudAccountPanelState::browserSignInEnabled() const
{
    return m_cloud && !m_cloud->restoring() && !m_cloud->working();
}

QString VideoCloudTextsQml::siteName()
{
    return accountServiceDomain();
}

void VideoCloudAccountPanelState::refreshLockout()
{
    QString text;
    if (m_cloud) {
        // No lock, or one for which remainingText() gives nothing, leaves the text empty, which is
        // how the view learns that the lock is over.
        if (const std::optional<QDateTime> until = m_cloud->signInLockedUntil(m_email))
            text = VideoCloudLockout::remainingText(*until, now()).value_or(QString());
    }
    // Most callers cannot tell whether the text changed, so the signal is held back here when it
    // did not.
    if (text == m_lockoutTime)
        return;
    m_lockoutTime = text;
    emit lockoutTimeChanged();
}

void VideoCloudAccountPanelState::submitSignIn()
{
    if (!m_cloud || m_cloud->working() || m_password.isEmpty())
        return;
    // Copied before the field is cleared; the queued call owns this copy, and the form does not
    // keep the password while the sign-in runs.
    const QString password = m_password;
    setPassword(QString());
    setPasswordVisible(false);
    // Started from the event loop, with the address as it is then.
    QMetaObject::invokeMethod(
        this,
        [this, password] {
            // The account may be gone by the time the queued call runs, so it is checked again.
            // With this object as context, the call is discarded if the panel is destroyed first.
            if (m_cloud)
                m_cloud->signIn(m_email, password);
        },
        Qt::QueuedConnection);
}

void VideoCloudAccountPanelState::signOut()
{
    QMetaObject::invokeMethod(
        this, [this] { if (m_cloud) m_cloud->signOut(); }, Qt::QueuedConnection);
}

void VideoCloudAccountPanelState::deleteCloudHistory()
{
    QMetaObject::invokeMethod(
        this, [this] { if (m_cloud) m_cloud->deleteCloudHistory(); }, Qt::QueuedConnection);
}

void VideoCloudAccountPanelState::beginBrowserSignIn(const QString &provider)
{
    if (!m_cloud)
        return;
    m_cloud->beginBrowserSignIn(VideoCloudProviders::fromRawValue(provider));
}

void VideoCloudAccountPanelState::openAccountPage(const QString &path) const
{
    QUrl page = VideoCloudService::origin();
    // Replaces the path and keeps the service's scheme and host. The path needs its leading "/",
    // since QUrl treats a URL with a host and a relative path as invalid.
    page.setPath(path);
    // An opener set on the account takes precedence; the system browser serves when there is no
    // account or no opener.
    if (m_cloud && m_cloud->surroundings.openURL)
        m_cloud->surroundings.openURL(page);
    else
        openInSystemBrowser(page);
}

QString VideoCloudTextsQml::formatBytes(double bytes) const
{
    // QML numbers arrive as doubles; the conversion cuts the fraction, so 2048.9 is formatted as
    // 2048.
    return formatCloudBytes(qint64(bytes));
}

QString VideoCloudTextsQml::formatDate(const QString &text, const QString &language,
                                       const QString &fallback) const
{
    return formatCloudDate(text, language).value_or(fallback);
}

QString VideoCloudTextsQml::formatName(const QString &preset) const
{
    return formatDisplayName(preset);
}

QString VideoCloudTextsQml::localDate(const QDateTime &date, const QString &language) const
{
    return historyDateString(date, language);
}

bool VideoCloudTextsQml::isSynced(const QVariant &id, const QVariant &owner, VideoCloudAccount *cloud) const
{
    if (!cloud)
        return false;
    // QML may pass the id as a QUuid or as text. Text that is not a UUID gives the null QUuid.
    const QUuid uuid = id.metaType() == QMetaType::fromType<QUuid>() ? id.value<QUuid>() : QUuid(id.toString());
    const QString signedIn = cloud->user() ? cloud->user()->id : QString();
    // A null owner and a signed-out account are both passed as empty strings. The history model is
    // dereferenced, so the account must have one.
    return isSyncedLocalItem(uuid, owner.isNull() ? QString() : owner.toString(), signedIn, *cloud->historyModel());
}
