// Signing in: e-mail and password (with the service's lockout kept per address), or in the system
// browser, which returns through a link of the application's scheme whose code is exchanged together
// with the attempt's secret verifier (RFC 7636, S256); and the one step both end in.
#include "VideoCloudAccount.h"

#include "SettingsStore.h"
#include "VideoCloudHTTPClient.h"
#include "VideoCloudJson.h"

#include <QRegularExpression>

namespace {

const QString lockPrefix = QStringLiteral("video.signin.lock.");
const QString signedInText = QStringLiteral("Signed in. New downloads will sync metadata to your Tavrin account.");
const QString browserText = QStringLiteral("Complete sign-in in your browser, then return to this app.");
const QString noBrowserText = QStringLiteral("Could not open the system browser.");
const QString noRandomText = QStringLiteral("Could not start sign-in. Please try again.");
const QString invalidReplyText = QStringLiteral("Invalid account response.");
const QString invalidLinkText =
    QStringLiteral("This account login link is invalid or expired. Start sign-in from the app.");
// Measured against the monotonic clock, so changing the system time neither extends nor shortens
// an attempt. The bound is exclusive: a link arriving after 599 s passes, one at exactly 600 s
// does not.
constexpr std::chrono::seconds linkLifetime{600};

// Accepts exactly 64 ASCII hex digits, so an empty or shortened text fails. Sign-in codes are
// checked with `lowerOnly` set; session tokens may use either case.
bool isHex(const QString &text, bool lowerOnly)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [lowerOnly](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (!lowerOnly && c >= u'A' && c <= u'F');
           });
}

struct QueryItem
{
    QString name;
    std::optional<QString> value; // absent when the item has no "="
};

// The parts of a link as written (RFC 3986, appendix B), without any case folding.
struct RawLink
{
    QString scheme;
    std::optional<QString> authority;
    QString path;
    std::optional<QString> query;
    bool hasFragment = false;
};

std::optional<RawLink> splitLink(const QString &link)
{
    // Compiled once and reused. The dot has to match line breaks too, or a link with one inside
    // its fragment would not match at all.
    static const QRegularExpression form(QStringLiteral("^(?:([^:/?#]+):)?(?://([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(#.*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(link);
    if (!match.hasMatch())
        return std::nullopt;
    RawLink raw;
    raw.scheme = match.captured(1);
    if (match.hasCaptured(2))
        raw.authority = match.captured(2);
    raw.path = match.captured(3);
    // Keeps "no query" apart from an empty one after a bare "?", which `captured` alone would
    // report alike.
    if (match.hasCaptured(4))
        raw.query = match.captured(4);
    raw.hasFragment = match.hasCaptured(5);
    return raw;
}

// Items split at "&" only; names and values percent-decoded, "+" kept as it is.
QList<QueryItem> queryItems(const QString &query)
{
    QList<QueryItem> items;
    // Empty pieces are kept: "a=1&" yields two items and an empty query yields one with an empty
    // name. The item count in `authorizationCode` relies on this.
    for (const QString &piece : query.split(u'&')) {
        // Only the first "=" separates, and it is looked for before decoding: "a=b=c" is name "a"
        // with value "b=c", while an encoded "%3D" stays part of its name or value.
        const qsizetype equals = piece.indexOf(u'=');
        const auto decode = [](const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
        if (equals < 0)
            items.append({decode(piece), std::nullopt});
        else
            items.append({decode(piece.left(equals)), decode(piece.mid(equals + 1))});
    }
    return items;
}

} // namespace

QString VideoCloudAccount::signInLockKey(const QString &email)
{
    return lockPrefix + sha256Hex(email.trimmed().toLower().toUtf8());
}

SettingsStore &VideoCloudAccount::lockStore() const
{
    // The program's own settings, whatever store the support tickets live in.
    SettingsStore *standard = SettingsStore::instance();
    return standard ? *standard : *m_supportDefaults;
}

// A value of another type, or a text that does not parse, counts as no lock. The required fraction
// matches the millisecond form that `emailSignIn` writes.
std::optional<QDateTime> VideoCloudAccount::signInLockedUntil(const QString &email) const
{
    const QVariant stored = lockStore().value(signInLockKey(email));
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return VideoCloudJson::parseInternetDateTime(stored.toString(), VideoCloudJson::Fraction::Required);
}

QFuture<void> VideoCloudAccount::signIn(const QString &email, const QString &password)
{
    return emailSignIn(email, password).future();
}

// The parameters are taken by value because the coroutine outlives the caller's statement;
// references could dangle after the first wait.
VideoCloudOperation<void> VideoCloudAccount::emailSignIn(QString email, QString password)
{
    if (m_restoring || m_working || m_user)
        co_return;
    const QString key = signInLockKey(email);
    // A lock still running ends the attempt before the service is asked. An expired entry does not
    // block and stays stored until a sign-in for this address succeeds or a new lockout overwrites
    // it.
    if (const auto until = signInLockedUntil(email);
        until && VideoCloudLockout::remainingText(*until, surroundings.now())) {
        setMessage(VideoCloudText::lockout);
        co_return;
    }
    setWorking(true);
    // Raising the generation makes replies still under way for an earlier one stale.
    const qint64 generation = ++m_generation;

    auto signingIn = m_scope.wait(m_api->emailSignIn(email.trimmed(), password));
    const VideoCloudResult<VideoCloudAuthReply> reply = co_await signingIn;
    auto finishing = m_scope.wait(finishSignIn(reply, generation).future());
    const VideoCloudResult<void> finished = co_await finishing;
    // Must come before `finished` is read: a superseded reply also returns success from
    // `applyReply`, without having signed anyone in. The message, lock and working flag are then
    // left alone.
    if (m_generation != generation)
        co_return;
    const std::optional<VideoCloudError> failure = finished.ok() ? std::nullopt : std::optional(finished.error());
    if (!failure) {
        lockStore().remove(key);
        setWorking(false);
        co_return;
    }
    // Only a lockout reply carries a retry time worth keeping; other failures leave the stored
    // lock unchanged.
    if (failure->is(VideoCloudError::Kind::Lockout))
        lockStore().setValue(key, failure->retryAt().toUTC().toString(Qt::ISODateWithMs));
    // One text for every failure, so the form tells nothing about which addresses exist.
    setMessage(VideoCloudText::lockout);
    setWorking(false);
}

std::optional<QUrl> VideoCloudAccount::prepareBrowserSignIn(const std::optional<VideoCloudProvider> &provider)
{
    if (m_restoring || m_working)
        return std::nullopt;
    // Two separate draws; without both, no attempt starts.
    const std::optional<QString> state = surroundings.randomToken();
    const std::optional<QString> verifier = state ? surroundings.randomToken() : std::nullopt;
    if (!state || !verifier) {
        setMessage(noRandomText);
        return std::nullopt;
    }
    // Replaces any earlier attempt, so a link belonging to that one no longer matches the stored
    // state.
    m_attempt = VideoCloudBrowserAttempt{*state, *verifier, surroundings.monotonic()};
    setMessage(browserText);
    return VideoCloudHTTPClient::browserSignInURL(provider, *m_attempt);
}

void VideoCloudAccount::beginBrowserSignIn(const std::optional<VideoCloudProvider> &provider)
{
    const std::optional<QUrl> page = prepareBrowserSignIn(provider);
    if (!page)
        return;
    if (!surroundings.openURL(*page)) {
        m_attempt.reset();
        setMessage(noBrowserText);
    }
}

// Changes nothing itself: it returns the code only if form, age, state and code all pass, and the
// caller decides what becomes of the attempt.
std::optional<QString> VideoCloudAccount::authorizationCode(const QString &link,
                                                            std::chrono::steady_clock::time_point now,
                                                            const VideoCloudBrowserAttempt &attempt)
{
    const std::optional<RawLink> raw = splitLink(link);
    // Exactly "tavrin://auth", no user, password or port, no path beyond "/".
    if (!raw || raw->scheme != QLatin1String("tavrin") || raw->authority != QLatin1String("auth")
        || !(raw->path.isEmpty() || raw->path == QLatin1String("/")))
        return std::nullopt;
    const auto age = now - attempt.createdAt;
    if (age < std::chrono::steady_clock::duration::zero() || age >= linkLifetime)
        return std::nullopt;
    // `QUrl` only judges whether the link is well formed. The comparisons above use the raw parts
    // because `QUrl` lower-cases scheme and host.
    if (!QUrl(link, QUrl::StrictMode).isValid() || raw->hasFragment || !raw->query)
        return std::nullopt;
    const QList<QueryItem> items = queryItems(*raw->query);
    // Together with the single "state" demanded below, this leaves room for just one "code"; an
    // extra parameter or a trailing "&" refuses the link.
    if (items.size() != 2)
        return std::nullopt;
    const auto named = [&](const QString &name) {
        QList<QueryItem> result;
        for (const QueryItem &item : items) {
            if (item.name == name)
                result.append(item);
        }
        return result;
    };
    const QList<QueryItem> states = named(QStringLiteral("state"));
    if (states.size() != 1 || !states.first().value || *states.first().value != attempt.state)
        return std::nullopt;
    const QList<QueryItem> codes = named(QStringLiteral("code"));
    if (codes.isEmpty() || !codes.first().value || !isHex(*codes.first().value, true))
        return std::nullopt;
    return codes.first().value;
}

// True means the link was accepted and the exchange was launched, not that the account is signed
// in; the outcome shows later through the account's state and message.
bool VideoCloudAccount::handleCallback(const QString &link)
{
    const std::optional<QString> code =
        m_attempt ? authorizationCode(link, surroundings.monotonic(), *m_attempt) : std::nullopt;
    if (!code) {
        // The pending attempt stays: the real return link may still come.
        setMessage(invalidLinkText);
        return false;
    }
    // Used up before anything waits, so the same link delivered again cannot start a second exchange.
    const QString verifier = m_attempt->verifier;
    m_attempt.reset();
    exchangeCode(*code, verifier);
    return true;
}

VideoCloudOperation<void> VideoCloudAccount::exchangeCode(QString code, QString verifier)
{
    const qint64 generation = ++m_generation;
    setWorking(true);
    auto exchanging = m_scope.wait(m_api->exchangeCode(code, verifier));
    const VideoCloudResult<VideoCloudAuthReply> reply = co_await exchanging;
    auto finishing = m_scope.wait(finishSignIn(reply, generation).future());
    const VideoCloudResult<void> finished = co_await finishing;
    if (m_generation != generation)
        co_return;
    // A reply that does not read as a sign-in reply is an invalid one, whatever the decoder says.
    if (!finished.ok())
        setMessage(finished.error().is(VideoCloudError::Kind::Decoding) ? invalidReplyText
                                                                        : finished.error().description());
    setWorking(false);
}

// Passes a service error on unchanged, so both callers can still choose their text or lock by its
// kind.
VideoCloudOperation<VideoCloudResult<void>>
VideoCloudAccount::finishSignIn(VideoCloudResult<VideoCloudAuthReply> reply, qint64 generation)
{
    if (!reply.ok())
        co_return reply.error();
    auto applying = m_scope.wait(applyAuthReply(reply.value(), generation));
    co_return co_await applying;
}

QFuture<VideoCloudResult<void>> VideoCloudAccount::applyAuthReply(const VideoCloudAuthReply &reply, qint64 generation)
{
    return applyReply(reply, generation).future();
}

VideoCloudOperation<VideoCloudResult<void>> VideoCloudAccount::applyReply(VideoCloudAuthReply reply, qint64 generation)
{
    if (m_generation != generation)
        co_return {};
    if (!isHex(reply.token, false) || reply.user.id.isEmpty())
        co_return VideoCloudError::failure(invalidReplyText);
    // The token goes to the vault before any member changes, so a failed save leaves the current
    // session as it was.
    auto saving = m_scope.wait(m_vault->save(reply.token));
    const VideoCloudResult<void> saved = co_await saving;
    if (!saved.ok())
        co_return saved.error();
    // The generation may have moved on while the save was awaited, so it is checked again before
    // the session is replaced.
    if (m_generation != generation)
        co_return {};

    m_attempt.reset();
    setNeedsSecurityVerification(false);
    // User and partition must both be switched before `persist`, which files the current partition
    // under the current user's id; otherwise one account's queue could be stored under another's.
    // An account unknown here starts with an empty partition.
    m_token = reply.token;
    setUser(reply.user);
    // The queue this account left here is taken up again.
    setPartition(m_disk.partitions.value(reply.user.id));
    setActiveOwner();
    setMessage(signedInText);
    // A failed write leaves the account signed in; the caller's failure text replaces the message.
    if (const VideoCloudResult<void> written = persist(); !written.ok())
        co_return written.error();
    scheduleSync();
    co_return {};
}
