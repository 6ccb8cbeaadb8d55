/*
 * Plays the account service from memory, so that a client can be tested over TLS against a local
 * server. The constructor binds endpoints to handlers through route(), whose wrapper notes the
 * request, serves a scripted delay, then a scripted answer or trouble, and otherwise runs the
 * handler. Apart from the sign-in, code exchange and account page, handlers first turn the bearer
 * token into a user id with authorize(). Requests and test calls share state under m_mutex, which
 * is not recursive: newSession() and userJson() expect the caller to hold it, while authorize()
 * and issueBrowserCode() lock it themselves and must be called without it.
 */
#include "FakeAccountService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace tavrin::test {

namespace {

// The two prefixes differ so that a history cursor is refused by the support pages and the other
// way round. A full history cursor is "c+50/&="; sent unescaped in a query, the plus would read as
// a space and the ampersand would end the value.
const QString historyCursorPrefix = QStringLiteral("c+");
const QString supportCursorPrefix = QStringLiteral("s+");
// Cursors carry characters that only survive when the client escapes them as query values.
const QString cursorSuffix = QStringLiteral("/&=");

// The text has two characters per byte, so 32 bytes give a token of 64 lower-case hex digits.
QString randomHex(int bytes)
{
    // The bytes may start uninitialized because the next call writes the whole range.
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

// UTC with milliseconds and a closing Z, so the texts made here have one width and sort by time.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

void reply(httplib::Response &response, int status, const QJsonObject &body)
{
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// Returns void like the handlers, which lets them write "return fail(...)" to answer and leave in
// one statement.
void fail(httplib::Response &response, int status, const QString &error)
{
    reply(response, status, {{"error", error}});
}

QString cursorText(const QString &prefix, qsizetype offset)
{
    return prefix + QString::number(offset) + cursorSuffix;
}

// The offset of a cursor this fake made, or -1.
qsizetype cursorOffset(const QString &prefix, const QString &cursor)
{
    // The prefix and suffix cannot overlap, so a cursor that passes both tests has a middle of
    // zero or more characters.
    if (!cursor.startsWith(prefix) || !cursor.endsWith(cursorSuffix))
        return -1;
    // For "c+50/&=" the middle is the 2 characters after the prefix, "50". An empty middle, other
    // text or a number too large leaves ok false.
    bool ok = false;
    const qsizetype offset = cursor.mid(prefix.size(), cursor.size() - prefix.size() - cursorSuffix.size()).toLongLong(&ok);
    // An offset past the end of the list is let through; the paging loops then give an empty page.
    return ok && offset >= 0 ? offset : -1;
}

// Either letter case passes, which is why the handlers compare ids without regard to case.
bool isUuid(const QJsonValue &value)
{
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return value.isString() && form.match(value.toString()).hasMatch();
}

bool isInteger(const QJsonValue &value)
{
    // isDouble() is true for whole and fractional numbers alike, so the variant type decides: 12
    // becomes a LongLong, 12.5 a Double.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

// An uploaded item in the single-letter form, checked key by key.
bool isWireItem(const QJsonValue &value)
{
    // A value that is not an object converts to an empty one, so the lookups below are harmless
    // and isObject() settles the result.
    const QJsonObject item = value.toObject();
    // Only "h" may be missing, but when present it must be a string, so a null there fails.
    // Unknown extra keys are ignored.
    return value.isObject() && isUuid(item.value("i")) && item.value("t").isString() && item.value("u").isString()
           && item.value("f").isString() && isInteger(item.value("b")) && item.value("d").isString()
           && (!item.contains("h") || item.value("h").isString());
}

// A sync request can also be aimed at by its kind: "sync:history" or "sync:support".
bool aimsAt(const QString &endpoint, const AccountRequest &request)
{
    // The plain name is tried first, so "sync" matches both kinds of sync request and also its
    // DELETE.
    if (endpoint == request.endpoint)
        return true;
    // This is the same key test by which sync() hands over to syncSupport(). A request without a
    // JSON object as its body, such as a DELETE, counts as history.
    const bool support = request.json().contains("supportTickets");
    return endpoint == request.endpoint + (support ? QStringLiteral(":support") : QStringLiteral(":history"));
}

bool isWireTicket(const QJsonValue &value)
{
    // The six keys are all required, though their strings may be empty. A ticket that fails is
    // skipped by syncSupport() and does not fail the request.
    const QJsonObject ticket = value.toObject();
    return value.isObject() && isUuid(ticket.value("id")) && ticket.value("title").isString()
           && ticket.value("sentAt").isString() && ticket.value("message").isString()
           && ticket.value("email").isString() && isInteger(ticket.value("photoCount"));
}

} // namespace

QJsonObject AccountRequest::json() const
{
    // The body is parsed anew on every call, so handlers keep the result in a local.
    return QJsonDocument::fromJson(body).object();
}

// The server is built from a certificate made by m_certificates, so that member must stay declared
// before m_server. The handlers capture this, so the object must stay at its address while the
// server runs.
FakeAccountService::FakeAccountService()
    : m_server(std::make_unique<FixtureServer>(m_certificates.makeServer(), QStringLiteral("https"),
                                               FixtureServer::Content::None))
{
    route("POST", "email-signin", [this](const AccountRequest &r, httplib::Response &s) { signIn(r, s); });
    route("POST", "auth", [this](const AccountRequest &r, httplib::Response &s) { exchange(r, s); });
    route("POST", "sync", [this](const AccountRequest &r, httplib::Response &s) { sync(r, s); });
    route("DELETE", "sync", [this](const AccountRequest &r, httplib::Response &s) { deleteHistory(r, s); });
    route("POST", "logout", [this](const AccountRequest &r, httplib::Response &s) { logout(r, s); });
    // Both methods share one handler, which branches on request.method.
    for (const char *method : {"GET", "POST"})
        route(method, "activity", [this](const AccountRequest &r, httplib::Response &s) { activity(r, s); });
    for (const char *method : {"GET", "PATCH"})
        route(method, "profile", [this](const AccountRequest &r, httplib::Response &s) { profile(r, s); });
    for (const char *method : {"GET", "POST"})
        route(method, "security", [this](const AccountRequest &r, httplib::Response &s) { security(r, s); });
    route("POST", "control", [this](const AccountRequest &r, httplib::Response &s) { control(r, s); });
    // The leading slash makes route() take this as a full path instead of putting it under the API
    // prefix.
    route("GET", "/account/", [this](const AccountRequest &r, httplib::Response &s) { accountPage(r, s); });
}

FakeAccountService::~FakeAccountService()
{
    // Handlers use the mutex and the maps, which are declared after m_server and so destroyed
    // before it. The server is therefore stopped while they still exist.
    m_server->stop();
}

bool FakeAccountService::start(QString *error)
{
    // Checked before the server starts, so that a certificate problem is reported under its own
    // message.
    if (!m_certificates.isValid()) {
        if (error)
            *error = QStringLiteral("could not make the test certificates");
        return false;
    }
    return m_server->start(error);
}

QString FakeAccountService::origin() const
{
    return m_server->baseUrl();
}

void FakeAccountService::useInThisProcess() const
{
    // The variables change the environment of the whole process and stay set after this object is
    // gone, so code under test must read them after this call.
    qputenv("TAVRIN_ACCOUNT_SERVICE_ORIGIN", origin().toUtf8());
    qputenv("TAVRIN_TEST_CA_FILE", QFile::encodeName(caFile()));
}

// Wraps a handler in the steps common to all endpoints: record, delay, add headers, then trouble
// or the handler. Handlers can thus assume that scripting has been dealt with.
void FakeAccountService::route(const std::string &method, const QString &endpoint,
                               std::function<void(const AccountRequest &, httplib::Response &)> handler)
{
    // "sync" becomes "/api/downloader/sync", while "/account/" is used as it stands.
    const std::string pattern =
        endpoint.startsWith(u'/') ? endpoint.toStdString() : "/api/downloader/" + endpoint.toStdString();
    // The endpoint and handler are captured by value because the lambda outlives this call.
    m_server->handle(method, pattern, [this, endpoint, handler](const httplib::Request &raw, httplib::Response &response) {
        AccountRequest request;
        request.method = QString::fromStdString(raw.method);
        request.endpoint = endpoint;
        // The query is cut from the raw target, before any decoding, because accountPage() checks
        // the order of its items.
        const auto question = raw.target.find('?');
        if (question != std::string::npos)
            request.query = QString::fromStdString(raw.target.substr(question + 1));
        // The map keeps one value per name, so when a name is repeated the last one stays.
        for (const auto &[name, value] : raw.params)
            request.params.insert(QString::fromStdString(name), QString::fromStdString(value));
        // Header names have no fixed case in HTTP; lower case here is what lets the handlers look
        // up "authorization" directly.
        for (const auto &[name, value] : raw.headers)
            request.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        request.body = QByteArray::fromStdString(raw.body);
        {
            // Recorded before any delay or trouble, so requests() also shows requests that are
            // still held or that get a scripted failure.
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        std::chrono::milliseconds delay{0};
        {
            // The lock covers just the search and the count. Sleeping under it would block the
            // other requests and the test's own calls.
            std::lock_guard lock(m_mutex);
            // The oldest matching entry wins, so several delays for one endpoint are used up in
            // the order they were added.
            const auto it = std::find_if(m_delays.begin(), m_delays.end(),
                                         [&](const Delay &d) { return aimsAt(d.endpoint, request); });
            if (it != m_delays.end()) {
                delay = it->delay;
                // With times 2 the entry serves two requests and goes after the second. A count of
                // 0 or less still serves one, because the count is tested after use.
                if (--it->times <= 0)
                    m_delays.erase(it);
            }
        }
        if (delay.count() > 0)
            m_server->sleepUnlessStopping(delay);
        // Every answer invites the client to keep a cookie and cache the reply; it must do neither.
        response.set_header("Set-Cookie", "fake-session=" + randomHex(8).toStdString() + "; Path=/; Secure; HttpOnly");
        // These headers are set before the trouble check, so scripted answers carry them too.
        response.set_header("Cache-Control", "public, max-age=3600");
        // False means nothing has been answered yet, which includes a Slow trouble whose wait is
        // over; the handler then gives the normal answer.
        if (!troubleAnswered(request, response))
            handler(request, response);
    });
}

bool FakeAccountService::troubleAnswered(const AccountRequest &request, httplib::Response &response)
{
    // The entry is copied out so that the answer, and the wait of Slow, happen without the lock.
    Scripted scripted;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_scripted.begin(), m_scripted.end(),
                                     [&](const Scripted &s) { return aimsAt(s.endpoint, request); });
        if (it == m_scripted.end())
            return false;
        // The copy must come before the erase, which invalidates the iterator.
        scripted = *it;
        if (--it->times <= 0)
            m_scripted.erase(it);
    }
    // No trouble marks an entry from answerNext(), whose status, headers and body go out as given.
    if (!scripted.trouble) {
        response.status = scripted.status;
        for (const auto &[name, value] : scripted.headers)
            response.set_header(name, value);
        response.set_content(scripted.body.toStdString(), scripted.contentType);
        return true;
    }
    switch (*scripted.trouble) {
    case Trouble::Unauthorized:
        // The same status and text as a failed signIn(), whichever endpoint is aimed at.
        fail(response, 401, QStringLiteral("Incorrect email or password."));
        return true;
    case Trouble::MFARequired:
        fail(response, 428, QStringLiteral("Verification required."));
        return true;
    case Trouble::Lockout:
        // JSON numbers are doubles to many readers; a millisecond time of this size is far below
        // 2^53 and so stays exact.
        reply(response, 429, {{"error", "Too many attempts."}, {"retryAt", double(m_lockoutRetryAt)}});
        return true;
    case Trouble::LockoutWithoutDate:
        fail(response, 429, QStringLiteral("Too many attempts."));
        return true;
    case Trouble::ServerErrorHtml:
        response.status = 500;
        response.set_content("<!DOCTYPE html><html><body><h1>500 Internal Server Error</h1></body></html>",
                             "text/html");
        return true;
    case Trouble::Slow:
        // The entry is already used up here, so returning false lets the request through to its
        // handler late but otherwise normal.
        m_server->sleepUnlessStopping(m_troubleDelay);
        return false;
    case Trouble::MalformedBody:
        // The status reports success while the string and the object are left open, so a client
        // that trusts the status still fails at parsing.
        response.status = 200;
        response.set_content("{\"token\": \"0123", "application/json");
        return true;
    }
    return false;
}

void FakeAccountService::failNext(const QString &endpoint, Trouble trouble, int times)
{
    std::lock_guard lock(m_mutex);
    // The time is fixed when the trouble is scripted, not when it is answered, so a test can read
    // lockoutRetryAtMs() beforehand. It lies 900000 ms, or 15 minutes, ahead. Pending lockouts
    // share this one value, and a later call moves it for them all.
    if (trouble == Trouble::Lockout)
        m_lockoutRetryAt = QDateTime::currentMSecsSinceEpoch() + 15 * 60 * 1000;
    // The values follow the member order of Scripted. Status 0 and the empty body are not read,
    // because a set trouble picks its own answer.
    m_scripted.append({endpoint, 0, trouble, {}, {}, times, {}});
}

void FakeAccountService::delayNext(const QString &endpoint, std::chrono::milliseconds delay, int times)
{
    std::lock_guard lock(m_mutex);
    // Delays have a list of their own, so one request can use up both a delay and a scripted
    // answer.
    m_delays.append({endpoint, delay, times});
}

void FakeAccountService::answerNext(const QString &endpoint, int status, const QByteArray &body,
                                    const std::string &contentType, int times,
                                    const QList<QPair<std::string, std::string>> &headers)
{
    std::lock_guard lock(m_mutex);
    // The empty trouble is what tells troubleAnswered() to send this answer literally.
    m_scripted.append({endpoint, status, std::nullopt, body, contentType, times, headers});
}

FakeAccountService::Account FakeAccountService::addAccount(const QString &email, const QString &password,
                                                           const QString &name)
{
    std::lock_guard lock(m_mutex);
    // The id is new on every call, so sessions and history of a replaced account stay under the
    // old id and do not pass to the new one.
    const Account account{QStringLiteral("user-") + randomHex(6), email, password, name};
    // A new account of an address replaces the old one, so a sign-in by address finds the newest.
    m_accounts.removeIf([&](const auto &entry) { return entry.value().email.compare(email, Qt::CaseInsensitive) == 0; });
    m_accounts.insert(account.id, account);
    // The copy carries the generated id, which the other test calls take as userID.
    return account;
}

// The caller must hold m_mutex. A session and its device entry are made together, tied by the
// token, so that logout() and activity() can end one through the other.
QString FakeAccountService::newSession(const QString &userID, const AccountRequest &request)
{
    const QString token = randomHex(32);
    m_sessions.insert(token, userID);
    // The values follow the member order of Device. Absent headers give empty text, so the
    // platform is then just "Linux " with its trailing space.
    m_devices.append({QStringLiteral("device-") + randomHex(4), token, userID,
                      request.headers.value("x-tavrin-mac-model"),
                      QStringLiteral("Linux ") + request.headers.value("x-tavrin-macos"), nowText(), true});
    return token;
}

QString FakeAccountService::issueToken(const QString &userID)
{
    std::lock_guard lock(m_mutex);
    // The empty request has no headers, so the device of such a session has no model. The user id
    // is not checked against the accounts.
    return newSession(userID, AccountRequest{});
}

QString FakeAccountService::issueBrowserCode(const QString &userID, const QString &challenge)
{
    std::lock_guard lock(m_mutex);
    const QString code = randomHex(32);
    // The challenge is kept beside the user until exchange() compares it with the hash of the
    // verifier.
    m_codes.insert(code, {userID, challenge});
    return code;
}

void FakeAccountService::signInInBrowser(const QString &userID)
{
    std::lock_guard lock(m_mutex);
    // An empty id returns the page to its state with nobody signed in.
    m_browserAccount = userID;
}

void FakeAccountService::accountPage(const AccountRequest &request, httplib::Response &response)
{
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    // A SHA-256 hash is 32 bytes, which is 44 base64 characters with one padding sign, hence 43
    // without it.
    static const QRegularExpression challengeForm(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QUrlQuery query(request.query);
    // The names are listed in the order sent, duplicates included, so the check below can insist
    // on an exact sequence.
    QStringList names;
    for (const auto &item : query.queryItems())
        names.append(item.first);
    const bool withProvider = names.size() == 4;
    const QString provider = query.queryItemValue("provider");
    // Exactly app_callback, state and challenge must come first, with provider as the one
    // permitted extra. Shorter lists fail the first comparison, and names[3] is read only when
    // there are four names.
    if (names.mid(0, 3) != QStringList{"app_callback", "state", "challenge"} || names.size() > 4
        || (withProvider && names[3] != QLatin1String("provider"))
        || query.queryItemValue("app_callback") != QLatin1String("downloader")
        || !hex64.match(query.queryItemValue("state")).hasMatch()
        || !challengeForm.match(query.queryItemValue("challenge")).hasMatch()
        || (withProvider && provider != QLatin1String("google") && provider != QLatin1String("facebook"))) {
        response.status = 400;
        response.set_content("<html><body>Invalid sign-in request.</body></html>", "text/html");
        return;
    }
    QString userID;
    {
        // The id is copied in a short scope because issueBrowserCode() takes the same mutex;
        // holding it until then would deadlock.
        std::lock_guard lock(m_mutex);
        userID = m_browserAccount;
    }
    if (userID.isEmpty()) {
        response.status = 400;
        response.set_content("<html><body>Nobody signed in.</body></html>", "text/html");
        return;
    }
    const QString code = issueBrowserCode(userID, query.queryItemValue("challenge"));
    response.status = 302;
    // The state goes back unchanged so that the application can match the link to its own request.
    // The two-argument arg() fills both places at once, so the inserted text is not searched for
    // markers.
    response.set_header("Location", QStringLiteral("tavrin://auth?state=%1&code=%2")
                                        .arg(query.queryItemValue("state"), code)
                                        .toStdString());
}

void FakeAccountService::revokeToken(const QString &token)
{
    std::lock_guard lock(m_mutex);
    // Just the session goes, so the next request with the token gets a 401. The device entry stays
    // active, unlike after logout().
    m_sessions.remove(token);
}

QJsonObject FakeAccountService::userJson(const QString &userID) const
{
    // The caller must hold m_mutex. An id without an account gives an object with empty fields,
    // not an error.
    const Account account = m_accounts.value(userID);
    return {{"id", account.id}, {"name", account.name}, {"email", account.email}};
}

QString FakeAccountService::authorize(const AccountRequest &request, httplib::Response &response)
{
    const QString header = request.headers.value("authorization");
    // Released on return, so handlers must call this before taking the lock themselves.
    std::lock_guard lock(m_mutex);
    if (header.startsWith(QLatin1String("Bearer "))) {
        // "Bearer " is 7 characters long, so the rest is the token. An unknown token yields an
        // empty id and falls through to the 401.
        const QString userID = m_sessions.value(header.mid(7));
        if (!userID.isEmpty())
            return userID;
    }
    // A missing header, another scheme and an ended session look the same to the client. The
    // answer is already written here, so callers just return.
    fail(response, 401, QStringLiteral("Your session has expired."));
    return {};
}

void FakeAccountService::signIn(const AccountRequest &request, httplib::Response &response)
{
    const QJsonObject body = request.json();
    // Wrong types are a malformed request and get 400; empty strings pass and go through the
    // normal lookup.
    if (!body.value("email").isString() || !body.value("password").isString())
        return fail(response, 400, QStringLiteral("Invalid request."));
    std::lock_guard lock(m_mutex);
    for (const Account &account : std::as_const(m_accounts)) {
        // The address is compared without regard to case, the password exactly.
        if (account.email.compare(body.value("email").toString(), Qt::CaseInsensitive) == 0
            && account.password == body.value("password").toString()) {
            // This changes the sessions and devices but not m_accounts, so returning from inside
            // the loop over it is sound.
            const QString token = newSession(account.id, request);
            return reply(response, 200,
                         {{"token", token}, {"user", userJson(account.id)}, {"expiresAt", "2099-01-01T00:00:00Z"}});
        }
    }
    // An unknown address and a wrong password get the same answer.
    fail(response, 401, QStringLiteral("Incorrect email or password."));
}

void FakeAccountService::exchange(const AccountRequest &request, httplib::Response &response)
{
    const QJsonObject body = request.json();
    const QString code = body.value("code").toString();
    const QByteArray verifier = body.value("verifier").toString().toUtf8();
    std::lock_guard lock(m_mutex);
    // Taken out before the verifier is checked, so a failed attempt uses up the code as well.
    const auto issued = m_codes.take(code); // a code works once
    // This is the S256 form of PKCE: hash the verifier, then encode it as base64url without
    // padding, the form accountPage() demands of the challenge.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // An unknown or used code gives an empty user id, and a missing verifier is refused before its
    // hash could count.
    if (issued.first.isEmpty() || verifier.isEmpty() || issued.second != challenge)
        return fail(response, 400, QStringLiteral("This sign-in link has expired."));
    const QString token = newSession(issued.first, request);
    reply(response, 200, {{"token", token}, {"user", userJson(issued.first)}, {"expiresAt", "2099-01-01T00:00:00Z"}});
}

void FakeAccountService::sync(const AccountRequest &request, httplib::Response &response)
{
    const QString userID = authorize(request, response);
    if (userID.isEmpty())
        return;
    // The document is kept, where json() would turn a body that is not an object into an empty one
    // and hide the difference.
    const auto document = QJsonDocument::fromJson(request.body);
    const QJsonObject body = document.object();
    if (!document.isObject() || !body.value("items").isArray())
        return fail(response, 400, QStringLiteral("Invalid sync request."));
    // Must come before the lock below, because syncSupport() takes it itself.
    if (body.contains("supportTickets"))
        return syncSupport(userID, body, response);

    std::lock_guard lock(m_mutex);
    // A user without history gets an empty list here. The reference holds because m_history itself
    // is not changed further while the lock is held.
    QList<QJsonObject> &history = m_history[userID];
    QJsonArray accepted;
    // Uploads are stored before the page is built, so the reply already includes them. A malformed
    // or refused item is passed over, and the client can tell by its absence from "accepted".
    for (const QJsonValue &value : body.value("items").toArray()) {
        if (!isWireItem(value))
            continue;
        const QJsonObject item = value.toObject();
        const QString id = item.value("i").toString();
        if (m_refused.contains(id.toLower()))
            continue;
        // An item sent again replaces the old one and moves to the end of the arrival order, so
        // duplicates do not raise the totals.
        history.removeIf([&](const QJsonObject &old) { return old.value("i").toString().toLower() == id.toLower(); });
        history.append(item);
        // The id is returned in the letter case the client used, whereas syncSupport() returns
        // upper case.
        accepted.append(id);
    }
    // A copy is sorted so that m_history keeps the order of arrival. The values of "d" are
    // compared as text, largest first, and equal ones stay in arrival order.
    QList<QJsonObject> newest = history;
    std::stable_sort(newest.begin(), newest.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("d").toString() > b.value("d").toString();
    });
    qsizetype offset = 0;
    // Without a cursor the first page is given. The uploads above are stored even when the cursor
    // is then refused.
    if (request.params.contains("before")) {
        offset = cursorOffset(historyCursorPrefix, request.params.value("before"));
        if (offset < 0)
            return fail(response, 400, QStringLiteral("Unknown cursor."));
    }
    QJsonArray page;
    // With 120 items and a page size of 50 the offsets are 0, 50 and 100, and the last page holds
    // 20 items.
    for (qsizetype i = offset; i < newest.size() && i < offset + m_pageSize; ++i)
        page.append(newest[i]);
    // The totals cover the whole history and not just this page. An item without a whole number in
    // "b" adds 0.
    qint64 totalBytes = 0;
    for (const QJsonObject &item : newest)
        totalBytes += item.value("b").toInteger();
    QJsonObject answer{{"user", userJson(userID)},      {"items", page},
                       {"accepted", accepted},          {"totalCount", qint64(newest.size())},
                       {"totalBytes", totalBytes},      {"syncedAt", nowText()}};
    // The missing cursor tells the client to stop. With 100 items and offset 50, 100 < 100 is
    // false, so an exactly full last page names no empty one after it.
    if (offset + m_pageSize < newest.size())
        answer.insert("nextCursor", cursorText(historyCursorPrefix, offset + m_pageSize));
    reply(response, 200, answer);
}

void FakeAccountService::syncSupport(const QString &userID, const QJsonObject &body, httplib::Response &response)
{
    // sync() has already made sure that "items" is an array; here it must also be empty, so one
    // request cannot carry both kinds.
    if (!body.value("supportTickets").isArray() || !body.value("items").toArray().isEmpty())
        return fail(response, 400, QStringLiteral("Invalid support request."));
    std::lock_guard lock(m_mutex);
    QList<QJsonObject> &tickets = m_tickets[userID];
    QJsonArray accepted;
    for (const QJsonValue &value : body.value("supportTickets").toArray()) {
        if (!isWireTicket(value))
            continue;
        const QJsonObject ticket = value.toObject();
        // The upper-case id is used for comparing and for "accepted", while the ticket is stored
        // as it was sent. The refused ids are kept in lower case, hence the conversion back.
        const QString id = ticket.value("id").toString().toUpper();
        if (m_refused.contains(id.toLower()))
            continue;
        tickets.removeIf([&](const QJsonObject &old) { return old.value("id").toString().toUpper() == id; });
        tickets.append(ticket);
        accepted.append(id);
    }
    QList<QJsonObject> newest = tickets;
    std::stable_sort(newest.begin(), newest.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("sentAt").toString() > b.value("sentAt").toString();
    });
    qsizetype offset = 0;
    // The support cursor comes in the body, not in the query. A value that is not a string reads
    // as empty and is refused.
    if (body.contains("supportCursor")) {
        offset = cursorOffset(supportCursorPrefix, body.value("supportCursor").toString());
        if (offset < 0)
            return fail(response, 400, QStringLiteral("Unknown cursor."));
    }
    QJsonArray page;
    for (qsizetype i = offset; i < newest.size() && i < offset + m_pageSize; ++i)
        page.append(newest[i]);
    QJsonObject answer{{"user", userJson(userID)}, {"tickets", page}, {"accepted", accepted}};
    // With endless cursors on, pages past the end are empty yet still name a next one, so the
    // client has to end the loop by itself.
    if (offset + m_pageSize < newest.size() || m_endlessSupportCursors)
        answer.insert("nextCursor", cursorText(supportCursorPrefix, offset + m_pageSize));
    reply(response, 200, answer);
}

void FakeAccountService::deleteHistory(const AccountRequest &request, httplib::Response &response)
{
    const QString userID = authorize(request, response);
    if (userID.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // Support tickets are kept. Removing a history that does not exist does nothing, so a repeated
    // delete also answers 204.
    m_history.remove(userID);
    response.status = 204;
}

void FakeAccountService::logout(const AccountRequest &request, httplib::Response &response)
{
    if (authorize(request, response).isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // authorize() has already proved the "Bearer " prefix, so cutting 7 characters leaves the
    // token.
    const QString token = request.headers.value("authorization").mid(7);
    m_sessions.remove(token);
    // The device is kept and marked inactive, so activity() still lists it.
    for (Device &device : m_devices) {
        if (device.token == token)
            device.active = false;
    }
    response.status = 204;
}

void FakeAccountService::activity(const AccountRequest &request, httplib::Response &response)
{
    const QString userID = authorize(request, response);
    if (userID.isEmpty())
        return;
    const QString token = request.headers.value("authorization").mid(7);
    std::lock_guard lock(m_mutex);
    // A POST ends sessions and then goes on to the same list as a GET, so the client sees the new
    // state in the reply.
    if (request.method == QLatin1String("POST")) {
        // With a "device" parameter the one device of that id is signed out, even the current one;
        // without it, all the user's devices but the current one.
        const bool one = request.params.contains("device");
        for (Device &device : m_devices) {
            const bool hit = one ? device.id == request.params.value("device") : device.token != token;
            // The user check keeps an id that belongs to another account from having any effect.
            if (device.userID == userID && hit) {
                device.active = false;
                // Without this the device would look signed out while its token still worked.
                m_sessions.remove(device.token);
            }
        }
    }
    QJsonArray devices;
    for (const Device &device : std::as_const(m_devices)) {
        if (device.userID != userID)
            continue;
        // "current" is judged by the token of this request, and "lastSeen" is the time of the
        // reply, not a stored value.
        devices.append(QJsonObject{{"id", device.id},
                                   {"device", device.model},
                                   {"platform", device.platform},
                                   {"location", "Loopback"},
                                   {"maskedIP", "127.0.0.0"},
                                   {"loginAt", device.loginAt},
                                   {"current", device.token == token},
                                   {"lastSeen", nowText()},
                                   {"provider", "password"},
                                   {"active", device.active}});
    }
    reply(response, 200, {{"devices", devices}});
}

void FakeAccountService::profile(const AccountRequest &request, httplib::Response &response)
{
    const QString userID = authorize(request, response);
    if (userID.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    if (request.method == QLatin1String("PATCH")) {
        const QJsonValue name = request.json().value("name");
        // An empty name is accepted; a missing one or another type gets 400 and changes nothing.
        if (!name.isString())
            return fail(response, 400, QStringLiteral("Invalid profile."));
        m_accounts[userID].name = name.toString();
    }
    // The user is read back from the store, so a PATCH answers with the name as saved.
    reply(response, 200, {{"user", userJson(userID)}});
}

void FakeAccountService::security(const AccountRequest &request, httplib::Response &response)
{
    const QString userID = authorize(request, response);
    if (userID.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // A user seen for the first time gets a default entry with both methods off.
    Security &state = m_security[userID];
    if (request.method == QLatin1String("GET")) {
        QJsonObject status{{"enabled", state.authenticator}, {"emailEnabled", state.email},
                           {"emailConfigured", m_emailConfigured}, {"verificationRequired", false}};
        // The key is left out until an address has been given, so a client must cope without it.
        if (!state.verificationEmail.isEmpty())
            status.insert("verificationEmail", state.verificationEmail);
        return reply(response, 200, status);
    }
    const QJsonObject body = request.json();
    const QString action = body.value("action").toString();
    static const QStringList actions = {"setup", "confirm", "verify", "disable", "email-setup", "email-send",
                                        "email-confirm", "email-verify", "email-disable"};
    // Unknown actions end here, so the chain below needs no final else.
    if (!actions.contains(action))
        return fail(response, 400, QStringLiteral("Unknown action."));
    const bool rightCode = body.value("code").toString() == securityCode;
    const QJsonArray recovery{"RCV1-AAAA", "RCV2-BBBB"};
    QJsonObject answer{{"ok", true}, {"verificationRequired", false}};
    if (action == QLatin1String("setup")) {
        // The secret must stay the same as the one inside setupLink. Nothing is switched on yet;
        // that waits for "confirm".
        answer.insert("secret", "JBFHX9CSUMMI2IFV");
        answer.insert("uri", setupLink);
    } else if (action == QLatin1String("confirm") || action == QLatin1String("verify")) {
        if (!rightCode)
            return fail(response, 400, QStringLiteral("Invalid verification code."));
        // "verify" just checks the code, while "confirm" also switches the authenticator on and
        // hands out the recovery codes.
        if (action == QLatin1String("confirm")) {
            state.authenticator = true;
            answer.insert("recoveryCodes", recovery);
        }
    } else if (action == QLatin1String("disable")) {
        state.authenticator = false;
    } else if (action == QLatin1String("email-setup") || action == QLatin1String("email-send")) {
        // The address is remembered before it is confirmed, and a later GET shows it. The hint is
        // a fixed text and not derived from it.
        state.verificationEmail = body.value("email").toString();
        answer.insert("emailHint", "a***@example.com");
    } else if (action == QLatin1String("email-confirm") || action == QLatin1String("email-verify")) {
        if (!rightCode)
            return fail(response, 400, QStringLiteral("Invalid verification code."));
        // As with the authenticator, just the confirming action changes the state.
        if (action == QLatin1String("email-confirm")) {
            state.email = true;
            answer.insert("emailEnabled", true);
            answer.insert("recoveryCodes", recovery);
        }
    } else if (action == QLatin1String("email-disable")) {
        // The address is kept, so a GET still names it after the method is off.
        state.email = false;
    }
    reply(response, 200, answer);
}

void FakeAccountService::control(const AccountRequest &request, httplib::Response &response)
{
    const QString userID = authorize(request, response);
    if (userID.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // Reports are kept as parsed; a body that is not an object is recorded as an empty one.
    m_reports[userID].append(request.json());
    QJsonArray commands;
    // take() empties the queue, so a command is delivered once, and one queued later waits for the
    // next report.
    for (const QJsonObject &command : m_commands.take(userID))
        commands.append(command);
    reply(response, 200, {{"commands", commands}});
}

QList<QJsonObject> FakeAccountService::history(const QString &userID) const
{
    std::lock_guard lock(m_mutex);
    // Sorted on a copy by the same rule as sync(), so a test can compare the result directly with
    // the pages.
    QList<QJsonObject> newest = m_history.value(userID);
    std::stable_sort(newest.begin(), newest.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("d").toString() > b.value("d").toString();
    });
    return newest;
}

void FakeAccountService::addHistory(const QString &userID, const QJsonObject &item)
{
    std::lock_guard lock(m_mutex);
    // Nothing is checked or replaced here, so a test can seed items that an upload would not get
    // through.
    m_history[userID].append(item);
}

QList<QJsonObject> FakeAccountService::supportTickets(const QString &userID) const
{
    std::lock_guard lock(m_mutex);
    // In order of arrival, unlike history() and the support pages, which sort.
    return m_tickets.value(userID);
}

void FakeAccountService::addSupportTicket(const QString &userID, const QJsonObject &ticket)
{
    std::lock_guard lock(m_mutex);
    m_tickets[userID].append(ticket);
}

void FakeAccountService::refuse(const QString &id)
{
    std::lock_guard lock(m_mutex);
    // Stored in lower case because both upload paths look ids up that way. It affects later
    // uploads; what is already stored stays.
    m_refused.insert(id.toLower());
}

void FakeAccountService::queueCommand(const QString &userID, const QJsonObject &command)
{
    std::lock_guard lock(m_mutex);
    // The command waits until the user's next control request collects it.
    m_commands[userID].append(command);
}

QList<QJsonObject> FakeAccountService::controlReports(const QString &userID) const
{
    std::lock_guard lock(m_mutex);
    return m_reports.value(userID);
}

QString FakeAccountService::userName(const QString &userID) const
{
    std::lock_guard lock(m_mutex);
    return m_accounts.value(userID).name;
}

QList<AccountRequest> FakeAccountService::requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so the caller can walk it while further requests arrive.
    return m_requests;
}

QList<AccountRequest> FakeAccountService::requests(const QString &endpoint) const
{
    QList<AccountRequest> matching;
    // requests() locks for itself, so this method must not hold the mutex. The name is compared
    // exactly, so "sync" gives both kinds and "sync:history" gives none.
    for (const AccountRequest &request : requests()) {
        if (request.endpoint == endpoint)
            matching.append(request);
    }
    return matching;
}

void FakeAccountService::clearRequests()
{
    std::lock_guard lock(m_mutex);
    // Just the record is cleared; pending delays and scripted answers stay in force.
    m_requests.clear();
}

} // namespace tavrin::test
