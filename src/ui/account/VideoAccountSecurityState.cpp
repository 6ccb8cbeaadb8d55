/*
 * Turns the security sheet's actions into requests on the cloud account and folds the answers back
 * into the fields the view reads. An action picks a path, method and body from the current fields
 * and passes them to perform() with a callback for success. perform() owns the busy flag and tags
 * the request with the presentation counter, which setActive() raises, so an answer reaches the
 * fields only in the presentation that asked for it. Callbacks just assign fields; perform() then
 * emits the one changed() signal that all properties share.
 */
#include "VideoAccountSecurityState.h"

#include "VideoCloudAccount.h"

#include <QFutureWatcher>
#include <QJsonArray>

namespace {

// A missing key, a null or a number gives nothing, while an empty string still counts as a value,
// so value_or() fallbacks do not replace it.
std::optional<QString> optionalText(const QJsonObject &reply, const char *key)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Accepts a JSON boolean and nothing looser: 1 or "true" gives the fallback, just as a missing key
// does.
bool flag(const QJsonObject &reply, const char *key, bool fallback)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

const QString securityPath = QStringLiteral("security");

} // namespace

VideoAccountSecurityState::VideoAccountSecurityState(QObject *parent) : QObject(parent) {}

void VideoAccountSecurityState::setCloud(VideoCloudAccount *cloud)
{
    if (m_cloud == cloud)
        return;
    m_cloud = cloud;
    emit changed();
}

void VideoAccountSecurityState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Raised on opening as well as closing: a request sent in presentation 1 still carries 1 after
    // a close (2) and a reopening (3), so perform() drops its answer.
    ++m_presentation;
    if (!active) {
        // What the service handed out for this presentation goes with it.
        m_secret.reset();
        m_uri.reset();
        m_recovery.clear();
        m_code.clear();
        // The dropped answer returns from perform() before it clears the flag, so without this a
        // reopened sheet would refuse further requests.
        m_busy = false;
    }
    emit changed();
}

void VideoAccountSecurityState::setEmailCode(const QString &code)
{
    // With "1234" stored, typing "1234x" filters to the stored value, yet changed() must still go
    // out so that the field loses the "x".
    const QString filtered = digitsOnlyCode(code);
    if (filtered == m_emailCode) {
        // The field may still show the unfiltered text; have it read the value back.
        if (filtered != code)
            emit changed();
        return;
    }
    m_emailCode = filtered;
    emit changed();
}

void VideoAccountSecurityState::setMessage(const QString &message)
{
    // Emits even for an unchanged text, because perform()'s failure paths rely on this signal to
    // publish the cleared busy flag as well.
    m_message = message;
    emit changed();
}

// For example, "12 34-5678" gives "123456". The comparison is with ASCII digits, so digits of
// other scripts are dropped, which QChar::isDigit() would let through.
QString VideoAccountSecurityState::digitsOnlyCode(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
        if (digits.size() == 6)
            break;
    }
    return digits;
}

QJsonObject VideoAccountSecurityState::confirmBody(bool settingUp, const QString &code)
{
    return {{"action", settingUp ? "confirm" : "verify"}, {"code", code}};
}

QJsonObject VideoAccountSecurityState::sendEmailBody(bool emailEnabled, const QString &email)
{
    return {{"action", emailEnabled ? "email-send" : "email-setup"}, {"email", email}};
}

QJsonObject VideoAccountSecurityState::confirmEmailBody(bool emailEnabled, const QString &code)
{
    return {{"action", emailEnabled ? "email-verify" : "email-confirm"}, {"code", code}};
}

QStringList VideoAccountSecurityState::textList(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QStringList texts;
    for (const QJsonValue &entry : value.toArray()) {
        // One entry that is not a string empties the whole list, so a partial set of recovery
        // codes is not presented as complete.
        if (!entry.isString())
            return {};
        texts.append(entry.toString());
    }
    return texts;
}

void VideoAccountSecurityState::perform(const QString &path, const std::optional<QString> &method,
                                        const std::optional<QJsonObject> &body, Success success)
{
    // The call is dropped without a message or signal, so callers that changed fields beforehand
    // must emit changed() themselves.
    if (m_busy || !m_cloud)
        return;
    m_busy = true;
    emit changed();
    // Copied now and captured by value, to be compared with the member's value when the answer
    // arrives.
    const quint64 presentation = m_presentation;
    auto *watcher = new QFutureWatcher<VideoCloudResult<QJsonObject>>(this);
    // Connected before setFuture(), so that a future which has already finished is still reported.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, presentation, success] {
        watcher->deleteLater();
        if (presentation != m_presentation)
            return;
        m_busy = false;
        // A cancelled future can finish without a result, and result() must not be called on it
        // then.
        if (watcher->future().resultCount() == 0)
            return setMessage(VideoCloudError::cancelled().description());
        const auto result = watcher->future().result();
        if (!result.ok())
            return setMessage(result.error().description());
        // The callback runs before the signal, so the view sees its field changes and the cleared
        // busy flag together.
        success(result.value());
        emit changed();
    });
    watcher->setFuture(m_cloud->accountRequest(path, method, body));
}

void VideoAccountSecurityState::loadStatus()
{
    const auto user = m_cloud ? m_cloud->user() : std::nullopt;
    // Filled from the signed-in user before the request, so the sheet has a name and address even
    // if the request fails. Without a user both become empty.
    m_name = user ? user->name : QString();
    m_verificationEmail = user ? user->email : QString();
    emit changed();
    perform(securityPath, std::nullopt, std::nullopt, [this](const QJsonObject &reply) {
        m_enabled = flag(reply, "enabled", false);
        m_emailEnabled = flag(reply, "emailEnabled", false);
        m_emailConfigured = flag(reply, "emailConfigured", false);
        // The reply's address wins; a reply without one keeps the user's address set above.
        m_verificationEmail = optionalText(reply, "verificationEmail").value_or(m_verificationEmail);
        if (reply.value("verificationRequired") == QJsonValue(true))
            m_message = QStringLiteral("Verify an authenticator, email or recovery code to continue.");
    });
}

void VideoAccountSecurityState::saveProfile()
{
    perform(QStringLiteral("profile"), QStringLiteral("PATCH"), QJsonObject{{"name", m_name}},
            [this](const QJsonObject &) { m_message = QStringLiteral("Profile updated."); });
}

void VideoAccountSecurityState::setUpAuthenticator()
{
    // The stored key also marks setup as under way: while it is held, confirmCode() sends
    // "confirm" instead of "verify". m_enabled stays as it is until that succeeds.
    perform(securityPath, std::nullopt, QJsonObject{{"action", "setup"}}, [this](const QJsonObject &reply) {
        m_secret = optionalText(reply, "secret");
        m_uri = optionalText(reply, "uri");
    });
}

void VideoAccountSecurityState::confirmCode()
{
    perform(securityPath, std::nullopt, confirmBody(m_secret.has_value(), m_code), [this](const QJsonObject &reply) {
        // Read before the message is chosen: a reply with codes asks the user to save them, one
        // without just reports the verification.
        m_recovery = textList(reply.value("recoveryCodes"));
        m_enabled = true;
        m_secret.reset();
        m_uri.reset();
        m_code.clear();
        m_message = m_recovery.isEmpty() ? QStringLiteral("Verified. Cloud sync resumed.")
                                         : QStringLiteral("Save these recovery codes safely. Each works once.");
        // The account is held by a QPointer and may have been destroyed while the answer was
        // awaited, hence the check inside the callback.
        if (m_cloud)
            m_cloud->scheduleSync();
    });
}

void VideoAccountSecurityState::disableAuthenticator()
{
    // The current code goes with the request and is cleared only on success, so after a failure it
    // is still there to correct.
    perform(securityPath, std::nullopt, QJsonObject{{"action", "disable"}, {"code", m_code}},
            [this](const QJsonObject &) {
                m_enabled = false;
                m_recovery.clear();
                m_code.clear();
                m_message = QStringLiteral("Authenticator disabled.");
            });
}

void VideoAccountSecurityState::sendEmailCode()
{
    // With e-mail verification on, this sends "email-send"; otherwise "email-setup" starts
    // enabling it. Neither changes m_emailEnabled, which confirmEmailCode() updates from its
    // reply.
    perform(securityPath, std::nullopt, sendEmailBody(m_emailEnabled, m_verificationEmail),
            [this](const QJsonObject &reply) {
                // Digits typed for an earlier code are removed so that they do not mix with the
                // new one.
                m_emailCode.clear();
                m_emailPending = true;
                const QString hint = optionalText(reply, "emailHint").value_or(QStringLiteral("your account email"));
                m_message = QStringLiteral("Code sent to ") + hint + QStringLiteral(". Expires in 30 minutes.");
                emit emailCodeFocusRequested();
            });
}

void VideoAccountSecurityState::confirmEmailCode()
{
    perform(securityPath, std::nullopt, confirmEmailBody(m_emailEnabled, m_emailCode),
            [this](const QJsonObject &reply) {
                // Unlike confirmCode(), this takes the new state from the reply; a reply without
                // the flag leaves the current state alone.
                m_emailEnabled = flag(reply, "emailEnabled", m_emailEnabled);
                m_recovery = textList(reply.value("recoveryCodes"));
                m_emailCode.clear();
                m_emailPending = false;
                m_message = m_recovery.isEmpty()
                    ? QStringLiteral("Email verified. Cloud sync resumed.")
                    : QStringLiteral("Email verification enabled. Save these one-use recovery codes.");
                if (m_cloud)
                    m_cloud->scheduleSync();
            });
}

void VideoAccountSecurityState::disableEmailVerification()
{
    perform(securityPath, std::nullopt, QJsonObject{{"action", "email-disable"}}, [this](const QJsonObject &) {
        // Clearing the pending flag too ends a code entry that was still open.
        m_emailEnabled = false;
        m_emailPending = false;
        m_message = QStringLiteral("Email verification disabled.");
    });
}
