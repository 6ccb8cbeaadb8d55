/*
 * Sends real HTTPS requests from VideoCloudHTTPClient to a fake account service in the same
 * process, and checks both what the service received and how each reply is turned into a value or
 * an error. The service and its main account live for the whole run, while init points the process
 * at the service again, issues a new token and clears the request list before each row. Operations
 * named in data tables go through perform, which reduces results of different types to one
 * Outcome. Failures are prepared with failNext or answerNext before the call, since they apply to
 * a request still to come. Reply mapping and origin parsing are also tested directly, without a
 * connection.
 */
#include "CloudTestSupport.h"
#include "FakeAccountService.h"
#include "TestEnvironment.h"
#include "VideoCloudDevice.h"
#include "VideoCloudHTTPClient.h"
#include "VideoCloudJson.h"
#include "VideoCloudService.h"

#include <QCryptographicHash>
#include <QAbstractNetworkCache>
#include <QDirIterator>
#include <QNetworkCookieJar>
#include <QJsonDocument>
#include <QtTest>

using tavrin::test::AccountRequest;
using tavrin::test::FakeAccountService;
using Trouble = FakeAccountService::Trouble;

namespace {

// Accents, spaces and a symbol outside Latin-1 show that the text survives encoding on its way to
// the service. The same string is later searched for in logs and error texts.
const QString password = QStringLiteral("pässwörd with spaces ✓");

// Drops the value of a result, so operations with different result types can be compared in one
// table.
struct Outcome
{
    bool ok = false;
    VideoCloudError error;
};

template <typename T>
Outcome outcome(const VideoCloudResult<T> &result)
{
    // The error is read only when the result failed; a success carries a default error that no
    // test looks at.
    return {result.ok(), result.ok() ? VideoCloudError() : result.error()};
}

// The number makes items predictable: makeItem(2) has 2000000 bytes and a thumbnail ending in
// 2.jpg, while makeItem(1) has 1000000 bytes and no thumbnail.
VideoCloudItem makeItem(int n, const QString &date = QStringLiteral("2026-03-01T08:15:00Z"))
{
    VideoCloudItem item;
    // Two calls with the same number still give two different items, so a test that needs one item
    // twice has to keep it.
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Video %1 – ✓").arg(n);
    item.source = QUrl(QStringLiteral("https://video.example/watch?v=%1&list=x").arg(n));
    // Only even numbers get a thumbnail, so a list of several items covers both cases.
    if (n % 2 == 0)
        item.thumbnail = QUrl(QStringLiteral("https://img.example/%1.jpg").arg(n));
    item.format = QStringLiteral("Best MP4");
    item.bytes = 1000000LL * n;
    item.downloadedAt = date;
    return item;
}

// The time is given in seconds since the start of 2001 in UTC. The full message is left unset, so
// a caller that wants one adds it afterwards.
VideoAccountSupportTicket makeTicket(const QString &title, double sentAt)
{
    VideoAccountSupportTicket ticket;
    ticket.id = QUuid::createUuid();
    ticket.title = title;
    ticket.sentAt = sentAt;
    ticket.preview = QStringLiteral("preview of ") + title;
    ticket.email = QStringLiteral("me@example.com");
    ticket.photoCount = 2;
    return ticket;
}

// Every file under a folder with its size and modification time.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The time in milliseconds makes a file that was rewritten with the same size show up as a
        // change.
        entries << QStringLiteral("%1 %2 %3").arg(it.filePath()).arg(it.fileInfo().size()).arg(
            it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, so two snapshots can be compared only after sorting.
    entries.sort();
    return entries;
}

// A global, because Qt takes a plain function as message handler and that function has no object
// to store into.
QStringList capturedLog;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog << message;
}

} // namespace

// Slots with a matching _data slot run once for each row of their table, and the private members
// carry the service and the current token from init into them.
class CloudClientTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void statusMapping_data();
    void statusMapping();
    void origins_data();
    void origins();
    void everyEndpoint_data();
    void everyEndpoint();
    void emailSignIn();
    void exchangeCode();
    void historyUploadAndPaging();
    void supportTickets();
    void supportReplyProblems_data();
    void supportReplyProblems();
    void deleteAndLogout();
    void loginActivity();
    void loginActivityDates();
    void troubles_data();
    void troubles();
    void untrustedReplies_data();
    void untrustedReplies();
    void timeLimits_data();
    void timeLimits();
    void noCookiesNoCache();
    void noRedirectToAnotherOrigin();
    void untrustedCertificate();
    void secretsStayOut();
    void transportFailure();
    void clientGoneMidRequest();

private:
    // Runs one client operation by name; token-less operations ignore the token.
    Outcome perform(const QString &operation, VideoCloudHTTPClient &client);

    // Declared first, so it is set up before the service and is destroyed after it.
    tavrin::test::TestEnvironment m_environment;
    FakeAccountService m_service;
    FakeAccountService::Account m_account;
    // Replaced before every row, because some tests log the session out.
    QString m_token;
};

void CloudClientTest::initTestCase()
{
    QVERIFY(m_environment.isValid());
    QString error;
    QVERIFY2(m_service.start(&error), qPrintable(error));
    // Directs the client code of this process to the fake before the first request is made.
    m_service.useInThisProcess();
    // This account lasts for the whole run, so its history can carry over between tests. Tests
    // that need exact totals or device lists add an account of their own.
    m_account = m_service.addAccount(QStringLiteral("ana@example.com"), password, QStringLiteral("Ana"));
}

void CloudClientTest::init()
{
    // Repeated each time because some tests clear or change the environment variables for the test
    // certificate and the service origin.
    m_service.useInThisProcess();
    m_token = m_service.issueToken(m_account.id);
    m_service.clearRequests();
    // Two tests lower the page size to 2, which would split the replies of later tests.
    m_service.setPageSize(50);
}

// The names are the ones used in the data tables. Each call waits for the reply, so when it
// returns the request has been handled.
Outcome CloudClientTest::perform(const QString &operation, VideoCloudHTTPClient &client)
{
    if (operation == QLatin1String("emailSignIn"))
        return outcome(awaitResult(client.emailSignIn(m_account.email, password)));
    if (operation == QLatin1String("exchangeCode"))
        return outcome(awaitResult(client.exchangeCode(QString(64, QLatin1Char('a')), QString(64, QLatin1Char('b')))));
    if (operation == QLatin1String("sync"))
        return outcome(awaitResult(client.sync(m_token, {makeItem(1)}, std::nullopt)));
    // The cursor is made of characters with a meaning in query strings, so an unescaped one would
    // arrive changed.
    if (operation == QLatin1String("sync with cursor"))
        return outcome(awaitResult(client.sync(m_token, {}, QStringLiteral("c+0/&="))));
    if (operation == QLatin1String("syncSupportTickets"))
        return outcome(awaitResult(client.syncSupportTickets(m_token, {}, std::nullopt)));
    if (operation == QLatin1String("deleteHistory"))
        return outcome(awaitResult(client.deleteHistory(m_token)));
    if (operation == QLatin1String("logout")) {
        // Logging out gives back no result to inspect, so it counts as a success as soon as it
        // finishes.
        awaitDone(client.logout(m_token));
        return {true, {}};
    }
    if (operation == QLatin1String("activity"))
        return outcome(awaitResult(client.loginActivity(m_token, false, std::nullopt)));
    // The flag concerns the other sessions; with it, or with a device id as below, the call
    // becomes a POST that ends sessions and not just a listing.
    if (operation == QLatin1String("activity, others"))
        return outcome(awaitResult(client.loginActivity(m_token, true, std::nullopt)));
    if (operation == QLatin1String("activity, one device"))
        return outcome(awaitResult(client.loginActivity(m_token, false, QStringLiteral("device 1+2"))));
    // A misspelt name in a table ends the run, where an ordinary failed outcome might pass for an
    // expected error.
    qFatal("unknown operation");
}

// One row for each rule of turning status, token and body into a result. The status comes first,
// then whether a token was sent, and only then the body, which must be a JSON object of acceptable
// size to have any influence.
void CloudClientTest::statusMapping_data()
{
    QTest::addColumn<int>("status"); // 0: not an HTTP reply
    QTest::addColumn<bool>("hadToken");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("oversized");
    QTest::addColumn<int>("kind"); // -1: success
    QTest::addColumn<QString>("description");
    QTest::addColumn<qint64>("retryAtMs");

    const int failure = int(VideoCloudError::Kind::Failure);
    const QString unavailable = QStringLiteral("The account service is unavailable. Please try again.");
    // Taken from the error class itself, so these rows check which error is chosen and not how it
    // is worded.
    const QString format = VideoCloudError::wrongFormat().description();
    QTest::newRow("200") << 200 << true << QByteArray("{}") << false << -1 << QString() << 0LL;
    QTest::newRow("204 empty") << 204 << true << QByteArray() << false << -1 << QString() << 0LL;
    // A successful reply over the size limit is refused as unreadable, whatever it contains.
    QTest::newRow("200 too large") << 200 << true << QByteArray() << true << int(VideoCloudError::Kind::Decoding)
                                   << format << 0LL;
    // Status 428 asks for a second factor with or without a token, and the body plays no part:
    // neither HTML nor an error text changes it.
    QTest::newRow("428 without token") << 428 << false << QByteArray("<html>") << false
                                       << int(VideoCloudError::Kind::MFARequired) << QString() << 0LL;
    QTest::newRow("428 with token, error text") << 428 << true << QByteArray(R"({"error":"x"})") << false
                                                << int(VideoCloudError::Kind::MFARequired) << QString() << 0LL;
    // With a token, 401 means that the session is no longer valid. Without one it is the answer to
    // a sign-in attempt, so the next rows expect an ordinary failure with the service's text.
    QTest::newRow("401 with token") << 401 << true << QByteArray(R"({"error":"Expired"})") << false
                                    << int(VideoCloudError::Kind::Unauthorized) << QString() << 0LL;
    QTest::newRow("401 without token, error") << 401 << false << QByteArray(R"({"error":"Wrong password."})") << false
                                              << failure << "Wrong password." << 0LL;
    QTest::newRow("401 without token, no body") << 401 << false << QByteArray() << false << failure << unavailable
                                                << 0LL;
    // A positive number in retryAt makes this a lockout until that time in milliseconds. The
    // service's text "Later" is then not used.
    QTest::newRow("429 retryAt") << 429 << false << QByteArray(R"({"retryAt":1772352900000,"error":"Later"})")
                                 << false << int(VideoCloudError::Kind::Lockout) << "Something is wrong"
                                 << 1772352900000LL;
    // The part after the decimal point is cut off: .9 does not round up to the next millisecond.
    QTest::newRow("429 retryAt fraction") << 429 << false << QByteArray(R"({"retryAt":1772352900000.9})") << false
                                          << int(VideoCloudError::Kind::Lockout) << "Something is wrong"
                                          << 1772352900000LL;
    // A value far outside the date range is limited to the last second of the year 9999, so the
    // conversion to an integer cannot overflow.
    QTest::newRow("429 retryAt huge") << 429 << false << QByteArray(R"({"retryAt":1e300})") << false
                                      << int(VideoCloudError::Kind::Lockout) << "Something is wrong"
                                      << 253402300799000LL;
    // Zero, negative numbers and text are not usable times. The reply then counts as an ordinary
    // failure, with the error text if there is one.
    QTest::newRow("429 retryAt 0, error") << 429 << false << QByteArray(R"({"retryAt":0,"error":"Later"})") << false
                                          << failure << "Later" << 0LL;
    QTest::newRow("429 retryAt negative") << 429 << false << QByteArray(R"({"retryAt":-5})") << false << failure
                                          << unavailable << 0LL;
    QTest::newRow("429 retryAt text, error") << 429 << false << QByteArray(R"({"retryAt":"1772352900000","error":"E"})")
                                             << false << failure << "E" << 0LL;
    QTest::newRow("429 no body") << 429 << false << QByteArray() << false << failure << unavailable << 0LL;
    // An error body over the limit is ignored, but the failure itself is still reported with the
    // general text.
    QTest::newRow("429 too large") << 429 << false << QByteArray() << true << failure << unavailable << 0LL;
    QTest::newRow("500 html") << 500 << true << QByteArray("<html><body>Oops</body></html>") << false << failure
                              << unavailable << 0LL;
    // An error value that is not text, or a body that is not an object, leads to the general
    // message.
    QTest::newRow("500 error number") << 500 << true << QByteArray(R"({"error":5})") << false << failure << unavailable
                                      << 0LL;
    QTest::newRow("500 array") << 500 << true << QByteArray(R"(["error"])") << false << failure << unavailable << 0LL;
    QTest::newRow("404 error text") << 404 << true << QByteArray(R"({"error":"Not here."})") << false << failure
                                    << "Not here." << 0LL;
    // A redirect status that gets as far as the mapping is a failure like any other, not something
    // to follow.
    QTest::newRow("302") << 302 << true << QByteArray() << false << failure << unavailable << 0LL;
    QTest::newRow("not HTTP") << 0 << true << QByteArray("{}") << false << int(VideoCloudError::Kind::Network)
                              << VideoCloudError::badServerResponse().description() << 0LL;
}

// Calls the mapping directly, so no request is sent and cases are possible that a real server
// could hardly produce, such as a reply without a status.
void CloudClientTest::statusMapping()
{
    QFETCH(int, status);
    QFETCH(bool, hadToken);
    QFETCH(QByteArray, body);
    QFETCH(bool, oversized);
    QFETCH(int, kind);
    QFETCH(QString, description);
    QFETCH(qint64, retryAtMs);
    // The table's 0 becomes "no status", which the mapping treats as a reply that is not HTTP.
    const auto result = VideoCloudHTTPClient::mapReply(status ? std::optional<int>(status) : std::nullopt, hadToken,
                                                       body, oversized);
    QCOMPARE(result.ok(), kind < 0);
    if (result.ok()) {
        QCOMPARE(result.value(), body);
        return;
    }
    QCOMPARE(int(result.error().kind()), kind);
    // An empty description in the table means that the wording is not checked, only the kind.
    if (!description.isEmpty())
        QCOMPARE(result.error().description(), description);
    if (retryAtMs)
        QCOMPARE(result.error().retryAt().toMSecsSinceEpoch(), retryAtMs);
}

// An origin is https with a host and perhaps a port. Anything beyond that is refused, not cut off,
// except for a single closing slash.
void CloudClientTest::origins_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("origin"); // empty: refused
    QTest::newRow("host") << "https://account.example" << "https://account.example";
    QTest::newRow("port and slash") << "https://127.0.0.1:8443/" << "https://127.0.0.1:8443";
    QTest::newRow("http") << "http://account.example" << QString();
    QTest::newRow("path") << "https://account.example/api" << QString();
    QTest::newRow("user") << "https://me@account.example" << QString();
    QTest::newRow("query") << "https://account.example?x=1" << QString();
    QTest::newRow("fragment") << "https://account.example#x" << QString();
    // The scheme alone is not enough; without a host there is nowhere to connect.
    QTest::newRow("no host") << "https://" << QString();
    QTest::newRow("empty") << "" << QString();
}

void CloudClientTest::origins()
{
    QFETCH(QString, text);
    QFETCH(QString, origin);
    const auto parsed = VideoCloudService::parseOrigin(text);
    QCOMPARE(parsed.has_value(), !origin.isEmpty());
    if (parsed)
        QCOMPARE(parsed->toString(), origin);
    // The fake's origin, set through the environment, is what requests use.
    QCOMPARE(VideoCloudService::apiURL("sync").toString(), m_service.origin() + "/api/downloader/sync");
}

// Lists method, endpoint and query of each call, and whether the token goes with it. The two
// sign-in calls have no token yet, so they are the ones without an authorization header.
void CloudClientTest::everyEndpoint_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("bearer");
    QTest::newRow("emailSignIn") << "emailSignIn" << "POST" << "email-signin" << "" << false;
    QTest::newRow("exchangeCode") << "exchangeCode" << "POST" << "auth" << "" << false;
    QTest::newRow("sync") << "sync" << "POST" << "sync" << "" << true;
    // Each character is escaped separately: + becomes %2B, / becomes %2F, & becomes %26 and =
    // becomes %3D.
    QTest::newRow("sync with cursor") << "sync with cursor" << "POST" << "sync" << "before=c%2B0%2F%26%3D" << true;
    QTest::newRow("syncSupportTickets") << "syncSupportTickets" << "POST" << "sync" << "" << true;
    QTest::newRow("deleteHistory") << "deleteHistory" << "DELETE" << "sync" << "" << true;
    QTest::newRow("logout") << "logout" << "POST" << "logout" << "" << true;
    QTest::newRow("activity") << "activity" << "GET" << "activity" << "" << true;
    QTest::newRow("activity, others") << "activity, others" << "POST" << "activity" << "" << true;
    // A space has to go out as %20 and a real plus as %2B, so that neither can be taken for the
    // other.
    QTest::newRow("activity, one device") << "activity, one device" << "POST" << "activity" << "device=device%201%2B2"
                                          << true;
}

// Makes two calls with one client and examines only the second, as the fake received it.
void CloudClientTest::everyEndpoint()
{
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, endpoint);
    QFETCH(QString, query);
    QFETCH(bool, bearer);
    // The same client makes both calls, because a cookie kept from the first could only be sent
    // back by that client.
    VideoCloudHTTPClient client;
    // A first exchange makes the fake set a cookie; the request under test must not send it back.
    perform(QStringLiteral("activity"), client);
    // Without this the preparing call would be counted and the check for a single request would
    // fail.
    m_service.clearRequests();
    perform(operation, client);
    const QList<AccountRequest> requests = m_service.requests();
    QCOMPARE(requests.size(), 1);
    const AccountRequest &request = requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.endpoint, endpoint);
    QCOMPARE(request.query, query);
    QCOMPARE(request.headers.value("content-type"), QStringLiteral("application/json"));
    QCOMPARE(request.headers.value("user-agent"), QStringLiteral("TavrinVideoDownloader/1.0.3 (macOS)"));
    // Compared with the values the client code reads on this machine, so the test does not depend
    // on a certain model or system version.
    QCOMPARE(request.headers.value("x-tavrin-mac-model"), VideoCloudDevice::macModelIdentifier());
    QCOMPARE(request.headers.value("x-tavrin-macos"), VideoCloudDevice::macOSVersionString());
    // Checked both ways: the header must be there for session calls and absent from sign-in calls.
    QCOMPARE(request.headers.contains("authorization"), bearer);
    if (bearer)
        QCOMPARE(request.headers.value("authorization"), QStringLiteral("Bearer ") + m_token);
    QVERIFY(!request.headers.contains("cookie"));
    // Logging out is the call without data that still sends a JSON body, an empty object.
    if (operation == QLatin1String("logout"))
        QCOMPARE(request.body, QByteArray("{}"));
    // GET and DELETE have no body, and neither do the activity calls sent as POST, whose device
    // goes into the query.
    if (method != QLatin1String("POST") || operation.startsWith(QLatin1String("activity")))
        QVERIFY(request.body.isEmpty());
}

// Signs in once with the right password and once with a wrong one, and checks the exact JSON sent
// as well as the parsed session.
void CloudClientTest::emailSignIn()
{
    VideoCloudHTTPClient client;
    // The address goes out exactly as given; trimming and case are the caller's business.
    auto reply = awaitResult(client.emailSignIn(QStringLiteral("ANA@Example.com"), password));
    QVERIFY(reply.ok());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(reply.value().token).hasMatch());
    // The user comes from the reply, so the address has the spelling stored by the service and not
    // the capitals typed above.
    QCOMPARE(reply.value().user, (VideoCloudUser{m_account.id, "Ana", "ana@example.com"}));
    // The expiry time is passed on as text, unparsed.
    QCOMPARE(reply.value().expiresAt, QStringLiteral("2099-01-01T00:00:00Z"));
    const QJsonObject body = m_service.requests("email-signin").last().json();
    QCOMPARE(body, (QJsonObject{{"email", "ANA@Example.com"}, {"password", password}, {"client", "mac"}}));

    reply = awaitResult(client.emailSignIn(m_account.email, QStringLiteral("wrong")));
    QVERIFY(!reply.ok());
    // With no session yet, a refused sign-in is a plain failure that can show the service's text,
    // and not the Unauthorized kind that stands for a lost session.
    QVERIFY(reply.error().is(VideoCloudError::Kind::Failure));
    QCOMPARE(reply.error().description(), QStringLiteral("Incorrect email or password."));
}

// Trades a browser sign-in code for a session. The code was issued for the hash of a secret, and
// the client has to present that secret itself.
void CloudClientTest::exchangeCode()
{
    VideoCloudHTTPClient client;
    const QString verifier = QString(64, QLatin1Char('7'));
    // The challenge is the SHA-256 of the verifier in URL-safe base64 without padding: 32 bytes
    // become 43 characters. Other alphabets or a trailing = would not match.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString code = m_service.issueBrowserCode(m_account.id, challenge);
    auto reply = awaitResult(client.exchangeCode(code, verifier));
    QVERIFY(reply.ok());
    QCOMPARE(reply.value().user.id, m_account.id);
    // The client sends the verifier in the clear and leaves the hashing to the service.
    QCOMPARE(m_service.requests("auth").last().json(), (QJsonObject{{"code", code}, {"verifier", verifier}}));
    // A code is good once; an error text from the service is the failure's text.
    reply = awaitResult(client.exchangeCode(code, verifier));
    QCOMPARE(reply.error().description(), QStringLiteral("This sign-in link has expired."));
}

// Uploads five items of which one is refused, then reads the history back in pages of two. The
// four accepted items make exactly two pages, so the second one has to end the paging.
void CloudClientTest::historyUploadAndPaging()
{
    // An account with no history of its own makes the totals below exact.
    const auto other = m_service.addAccount(QStringLiteral("bo@example.com"), QStringLiteral("pw"), QStringLiteral("Bo"));
    const QString token = m_service.issueToken(other.id);
    m_service.setPageSize(2);
    QList<VideoCloudItem> items;
    for (int n = 1; n <= 5; ++n)
        items << makeItem(n, QStringLiteral("2026-03-0%1T08:15:00Z").arg(n));
    // Item 5 is the newest, so if it were stored after all it would appear at the top of the first
    // page.
    m_service.refuse(items[4].id.toString(QUuid::WithoutBraces));

    VideoCloudHTTPClient client;
    auto reply = awaitResult(client.sync(token, items, std::nullopt));
    QVERIFY(reply.ok());
    // The upload in its single-letter wire form, exactly as the service read it.
    const QJsonArray sent = m_service.requests("sync").last().json().value("items").toArray();
    QCOMPARE(sent.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(sent[i].toObject(), items[i].toJson());
    // The id travels in capitals and without the braces that QUuid adds by default.
    QCOMPARE(sent[0].toObject().value("i").toString(), items[0].id.toString(QUuid::WithoutBraces).toUpper());
    // Item 1 has no thumbnail, and the key is left out instead of being sent as null or as an
    // empty text.
    QVERIFY(!sent[0].toObject().contains("h"));
    QCOMPARE(sent[1].toObject().value("h").toString(), QStringLiteral("https://img.example/2.jpg"));

    QCOMPARE(reply.value().user.id, other.id);
    QCOMPARE(reply.value().accepted.size(), 4);
    QCOMPARE(reply.value().totalCount, 4);
    // Items 1 to 4 hold 1, 2, 3 and 4 million bytes, together 10000000; the refused fifth is not
    // counted.
    QCOMPARE(reply.value().totalBytes, 10000000);
    // The first page of two holds the newest accepted items, 4 and then 3.
    QCOMPARE(reply.value().items, (QList<VideoCloudItem>{items[3], items[2]}));
    QVERIFY(reply.value().nextCursor.has_value());
    // The sync time has to include a fraction of a second to be accepted by this parse.
    QVERIFY(VideoCloudJson::parseInternetDateTime(reply.value().syncedAt, VideoCloudJson::Fraction::Required).has_value());

    // The cursor holds "+", "/", "&" and "=": only escaped as a query value does it come back intact.
    const QString cursor = *reply.value().nextCursor;
    reply = awaitResult(client.sync(token, {}, cursor));
    QVERIFY(reply.ok());
    const AccountRequest page = m_service.requests("sync").last();
    QCOMPARE(page.params.value("before"), cursor);
    // A call that only reads still sends its item list, as an empty array.
    QCOMPARE(page.json(), (QJsonObject{{"items", QJsonArray()}}));
    // The second page holds items 2 and 1. There is nothing after them, so no cursor comes back.
    QCOMPARE(reply.value().items, (QList<VideoCloudItem>{items[1], items[0]}));
    QVERIFY(!reply.value().nextCursor.has_value());
}

// Uploads two tickets next to one that the service already has, and reads all three in pages of
// two. It covers the change between dates as text and seconds since 2001, and between a full
// message and its preview.
void CloudClientTest::supportTickets()
{
    VideoCloudHTTPClient client;
    // 794045700 seconds after the start of 2001 is 2026-03-01 08:15:00 UTC. The extra .6 must
    // disappear on the way out, as the date is sent in whole seconds.
    VideoAccountSupportTicket withMessage = makeTicket(QStringLiteral("With message"), 794045700.6);
    withMessage.message = QStringLiteral("The whole message, longer than the preview.");
    const VideoAccountSupportTicket withoutMessage = makeTicket(QStringLiteral("Preview only"), 794045600);
    // Stored in lower case by the service, to show that ids are compared by value and not as text.
    const QString serverID = QStringLiteral("0B5C5A1E-0000-4000-8000-000000000001");
    m_service.addSupportTicket(m_account.id, {{"id", serverID.toLower()},
                                              {"title", "From another computer"},
                                              {"sentAt", "2026-03-02T09:00:00.5Z"},
                                              {"message", QString(300, QLatin1Char('m'))},
                                              {"email", "me@example.com"},
                                              {"photoCount", 0}});
    // With three tickets in all, a page of two leaves one for the second request.
    m_service.setPageSize(2);

    auto reply = awaitResult(client.syncSupportTickets(m_token, {withMessage, withoutMessage}, std::nullopt));
    QVERIFY(reply.ok());
    const QJsonObject body = m_service.requests("sync").last().json();
    // Ticket syncs use the same endpoint as the history, so the body has an empty item list. The
    // ticket cursor is absent on the first page, not null.
    QCOMPARE(body.value("items"), QJsonValue(QJsonArray()));
    QVERIFY(!body.contains("supportCursor"));
    const QJsonArray wire = body.value("supportTickets").toArray();
    QCOMPARE(wire.size(), 2);
    QCOMPARE(wire[0].toObject(), (QJsonObject{{"id", withMessage.id.toString(QUuid::WithoutBraces).toUpper()},
                                              {"title", "With message"},
                                              {"sentAt", "2026-03-01T08:15:00Z"},
                                              {"message", *withMessage.message},
                                              {"email", "me@example.com"},
                                              {"photoCount", 2}}));
    // A ticket without its full message sends the preview in its place, so the field is never
    // missing.
    QCOMPARE(wire[1].toObject().value("message").toString(), withoutMessage.preview);

    QCOMPARE(reply.value().userID, m_account.id);
    QCOMPARE(reply.value().accepted.size(), 2);
    QCOMPARE(reply.value().tickets.size(), 2);
    const VideoAccountSupportTicket &first = reply.value().tickets.first();
    QCOMPARE(first.id, QUuid::fromString(serverID));
    // 2 March 09:00 is 24 hours and 45 minutes after 08:15 the day before: 794045700 + 89100 =
    // 794134800. Unlike on the way out, the half second is kept.
    QCOMPARE(first.sentAt, 794134800.5);
    // The preview is not sent by the service. It is made from the first 240 characters of the
    // message, which itself stays at its full 300.
    QCOMPARE(first.preview, QString(240, QLatin1Char('m')));
    QCOMPARE(first.message->size(), 300);
    QVERIFY(reply.value().nextCursor.has_value());

    const QString cursor = *reply.value().nextCursor;
    reply = awaitResult(client.syncSupportTickets(m_token, {}, cursor));
    QVERIFY(reply.ok());
    // This cursor goes into the body, unlike the history cursor, and the query stays empty.
    QCOMPARE(m_service.requests("sync").last().json().value("supportCursor").toString(), cursor);
    QVERIFY(m_service.requests("sync").last().query.isEmpty());
    QCOMPARE(reply.value().tickets.size(), 1);
    // The ticket at 794045600 is 100 seconds older than the other uploaded one, so it comes last.
    QCOMPARE(reply.value().tickets.first().title, QStringLiteral("Preview only"));
}

// Every body here is valid JSON sent with status 200. What is wrong is a date, a missing field or
// a type, and each of these has its own text.
void CloudClientTest::supportReplyProblems_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    const QByteArray user = R"("user":{"id":"u","name":"n","email":"e"})";
    const QByteArray ticket =
        R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":"t","sentAt":"SENT","message":"m","email":"e","photoCount":1})";
    // Builds a complete reply around one ticket, so that the date is the only thing that can be at
    // fault.
    const auto with = [&](const QByteArray &sentAt) {
        // The replacement works on a copy, because it changes the array in place and the template
        // is needed again.
        return "{" + user + R"(,"tickets":[)" + QByteArray(ticket).replace("SENT", sentAt) + R"(],"accepted":[]})";
    };
    QTest::newRow("date without time") << with("2026-03-01") << "Invalid support history date.";
    QTest::newRow("words") << with("soon") << "Invalid support history date.";
    QTest::newRow("no user") << QByteArray(R"({"tickets":[],"accepted":[]})") << VideoCloudError::missingValue().description();
    QTest::newRow("ticket without message")
        << "{" + user + R"(,"tickets":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":"t","sentAt":"2026-03-01T08:15:00Z","email":"e","photoCount":1}],"accepted":[]})"
        << VideoCloudError::missingValue().description();
    // The list of accepted ids is present but holds an object, so the error is a wrong type and
    // not a missing value.
    QTest::newRow("accepted not texts") << "{" + user + R"(,"tickets":[],"accepted":[{}]})"
                                        << VideoCloudError::wrongFormat().description();
}

// The prepared body replaces the service's own answer to the next sync request; one bad part has
// to fail the whole reply.
void CloudClientTest::supportReplyProblems()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    m_service.answerNext("sync", 200, body);
    VideoCloudHTTPClient client;
    const auto reply = awaitResult(client.syncSupportTickets(m_token, {}, std::nullopt));
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error().description(), failure);
}

// Both calls get an empty 204 reply, which must count as success without any attempt to parse it.
void CloudClientTest::deleteAndLogout()
{
    VideoCloudHTTPClient client;
    QVERIFY(awaitResult(client.sync(m_token, {makeItem(1), makeItem(2)}, std::nullopt)).ok());
    // The history of this account lasts between tests, so the count of 2 needs earlier tests to
    // leave none behind. The upload in everyEndpoint is removed again by its later deleteHistory
    // row.
    QCOMPARE(m_service.history(m_account.id).size(), 2);
    QVERIFY(awaitResult(client.deleteHistory(m_token)).ok()); // 204 without a body
    QVERIFY(m_service.history(m_account.id).isEmpty());

    awaitDone(client.logout(m_token)); // 204 without a body
    // The session is gone: the next call with it is unauthorized, and logout itself still never fails.
    const auto sync = awaitResult(client.sync(m_token, {}, std::nullopt));
    QVERIFY(sync.error().is(VideoCloudError::Kind::Unauthorized));
    // Even an error page from the service must not keep the caller from finishing its logout.
    m_service.failNext("logout", Trouble::ServerErrorHtml);
    awaitDone(client.logout(m_token));
    // Both logouts reached the service, so the second was not skipped because its session had
    // already ended.
    QCOMPARE(m_service.requests("logout").size(), 2);
}

// Opens three sessions and ends them from the middle one: first a single device, then all the
// others. After each step the token of an ended session must be refused.
void CloudClientTest::loginActivity()
{
    // A new account has no earlier sign-ins, so the list has exactly these three, in the order in
    // which they were made.
    const auto other = m_service.addAccount(QStringLiteral("cy@example.com"), QStringLiteral("pw"), QStringLiteral("Cy"));
    VideoCloudHTTPClient client;
    const QString first = awaitResult(client.emailSignIn(other.email, QStringLiteral("pw"))).value().token;
    const QString second = awaitResult(client.emailSignIn(other.email, QStringLiteral("pw"))).value().token;
    const QString third = awaitResult(client.emailSignIn(other.email, QStringLiteral("pw"))).value().token;

    auto devices = awaitResult(client.loginActivity(second, false, std::nullopt));
    QVERIFY(devices.ok());
    QCOMPARE(devices.value().size(), 3);
    // The service marks the session whose token asked, here the second, at index 1.
    QCOMPARE(devices.value()[1].current, true);
    QCOMPARE(devices.value()[0].current, false);
    // The model was never passed in by the test; it comes from the headers that the client added
    // when it signed in.
    QCOMPARE(devices.value()[0].device, VideoCloudDevice::macModelIdentifier());
    QCOMPARE(devices.value()[0].maskedIP, std::optional<QString>("127.0.0.0"));
    QVERIFY(devices.value()[0].lastSeen.has_value());

    devices = awaitResult(client.loginActivity(second, false, devices.value()[2].id));
    // An ended session stays in the list and is only marked as no longer active, so the indexes do
    // not shift.
    QCOMPARE(devices.value()[2].active, std::optional<bool>(false));
    QCOMPARE(devices.value()[0].active, std::optional<bool>(true));
    QVERIFY(awaitResult(client.loginActivity(third, false, std::nullopt)).error().is(VideoCloudError::Kind::Unauthorized));

    devices = awaitResult(client.loginActivity(second, true, std::nullopt));
    QCOMPARE(devices.value()[0].active, std::optional<bool>(false));
    // Ending the others spares the session that asked for it.
    QCOMPARE(devices.value()[1].active, std::optional<bool>(true));
    QVERIFY(awaitResult(client.loginActivity(first, false, std::nullopt)).error().is(VideoCloudError::Kind::Unauthorized));
}

// Sends prepared device lists to see which forms of date are read. One entry that cannot be read
// fails the whole list.
void CloudClientTest::loginActivityDates()
{
    const QByteArray entry =
        R"({"id":"d","device":"Mac14,2","platform":"macOS","location":"Berlin","loginAt":"LOGIN","current":true})";
    VideoCloudHTTPClient client;
    m_service.answerNext("activity", 200, "{\"devices\":[" + QByteArray(entry).replace("LOGIN", "2026-03-01T08:15:00.250Z") + "]}");
    auto devices = awaitResult(client.loginActivity(m_token, false, std::nullopt));
    QVERIFY(devices.ok());
    // Compared in milliseconds, so the .250 in the text has to survive the parse.
    QCOMPARE(devices.value().first().loginAt.toMSecsSinceEpoch(),
             QDateTime(QDate(2026, 3, 1), QTime(8, 15, 0, 250), QTimeZone::utc()).toMSecsSinceEpoch());
    // The two entries differ only in the fraction of a second. The first form was accepted on its
    // own just before, so the failure has to come from the second entry.
    m_service.answerNext("activity", 200, "{\"devices\":[" + QByteArray(entry).replace("LOGIN", "2026-03-01T08:15:00.250Z") + "," + QByteArray(entry).replace("LOGIN", "2026-03-01T08:15:00Z") + "]}");
    devices = awaitResult(client.loginActivity(m_token, false, std::nullopt));
    QVERIFY(!devices.ok());
    QCOMPARE(devices.error().description(), QStringLiteral("Invalid login date"));
}

// Where the mapping test uses made-up arguments, these rows show that each call passes on the
// right ones: its own status and body, and whether it sent a token.
void CloudClientTest::troubles_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("trouble");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");

    const int failure = int(VideoCloudError::Kind::Failure);
    const QString unavailable = QStringLiteral("The account service is unavailable. Please try again.");
    // Sign-in and code exchange send no token, so 401 keeps the service's text. The sync and
    // delete rows get the same trouble and have to report a lost session.
    QTest::newRow("sign-in, 401") << "emailSignIn" << int(Trouble::Unauthorized) << failure
                                  << "Incorrect email or password.";
    QTest::newRow("code, 401") << "exchangeCode" << int(Trouble::Unauthorized) << failure
                               << "Incorrect email or password.";
    QTest::newRow("sync, 401") << "sync" << int(Trouble::Unauthorized) << int(VideoCloudError::Kind::Unauthorized)
                               << QString();
    QTest::newRow("delete, 401") << "deleteHistory" << int(Trouble::Unauthorized)
                                 << int(VideoCloudError::Kind::Unauthorized) << QString();
    QTest::newRow("sign-in, 428") << "emailSignIn" << int(Trouble::MFARequired)
                                  << int(VideoCloudError::Kind::MFARequired) << QString();
    QTest::newRow("sync, 428") << "sync" << int(Trouble::MFARequired) << int(VideoCloudError::Kind::MFARequired)
                               << QString();
    QTest::newRow("activity, 428") << "activity" << int(Trouble::MFARequired) << int(VideoCloudError::Kind::MFARequired)
                                   << QString();
    // A lockout needs a usable time; without it the next row is an ordinary failure that shows the
    // service's own words.
    QTest::newRow("sign-in, 429 with date") << "emailSignIn" << int(Trouble::Lockout)
                                            << int(VideoCloudError::Kind::Lockout) << "Something is wrong";
    QTest::newRow("sign-in, 429 without date") << "emailSignIn" << int(Trouble::LockoutWithoutDate) << failure
                                               << "Too many attempts.";
    QTest::newRow("sync, 429 with date") << "sync" << int(Trouble::Lockout) << int(VideoCloudError::Kind::Lockout)
                                         << "Something is wrong";
    QTest::newRow("sign-in, 500 html") << "emailSignIn" << int(Trouble::ServerErrorHtml) << failure << unavailable;
    QTest::newRow("support, 500 html") << "syncSupportTickets" << int(Trouble::ServerErrorHtml) << failure
                                       << unavailable;
    QTest::newRow("activity, 500 html") << "activity, others" << int(Trouble::ServerErrorHtml) << failure
                                        << unavailable;
    QTest::newRow("sign-in, malformed") << "emailSignIn" << int(Trouble::MalformedBody)
                                        << int(VideoCloudError::Kind::Decoding)
                                        << VideoCloudError::wrongFormat().description();
    QTest::newRow("sync, malformed") << "sync" << int(Trouble::MalformedBody) << int(VideoCloudError::Kind::Decoding)
                                     << VideoCloudError::wrongFormat().description();
    QTest::newRow("activity, malformed") << "activity" << int(Trouble::MalformedBody)
                                         << int(VideoCloudError::Kind::Decoding)
                                         << VideoCloudError::wrongFormat().description();
    // Deleting is complete with the status alone, so an unreadable body does not turn it into an
    // error.
    QTest::newRow("delete, malformed body is not read") << "deleteHistory" << int(Trouble::MalformedBody) << -1
                                                        << QString();
}

// Prepares one failure for the endpoint, makes the call and compares the outcome. A kind below
// zero stands for success.
void CloudClientTest::troubles()
{
    QFETCH(QString, operation);
    QFETCH(int, trouble);
    QFETCH(int, kind);
    QFETCH(QString, description);
    // Failures are set by endpoint, and several operations share one. An operation added to the
    // table needs an entry here too, or the failure would be set for an empty name and the call
    // would go through.
    static const QHash<QString, QString> endpoints = {
        {"emailSignIn", "email-signin"}, {"exchangeCode", "auth"},      {"sync", "sync"},
        {"syncSupportTickets", "sync"},  {"deleteHistory", "sync"},     {"activity", "activity"},
        {"activity, others", "activity"}};
    m_service.failNext(endpoints.value(operation), Trouble(trouble));
    VideoCloudHTTPClient client;
    const Outcome result = perform(operation, client);
    QCOMPARE(result.ok, kind < 0);
    if (result.ok)
        return;
    QCOMPARE(int(result.error.kind()), kind);
    if (!description.isEmpty())
        QCOMPARE(result.error.description(), description);
    // The time is taken from the fake, which chose it, and is compared to the millisecond.
    if (kind == int(VideoCloudError::Kind::Lockout))
        QCOMPARE(result.error.retryAt().toMSecsSinceEpoch(), m_service.lockoutRetryAtMs());
}

// Each row changes one thing in a complete reply, so the expected error can come only from that. A
// field that is absent gives one text; a wrong type or unreadable JSON gives the other.
void CloudClientTest::untrustedReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    const QString missing = VideoCloudError::missingValue().description();
    const QString format = VideoCloudError::wrongFormat().description();
    // The smallest complete sync reply: each field is present and the lists are empty.
    const QByteArray good =
        R"({"user":{"id":"u","name":"n","email":"e"},"items":[],"accepted":[],"totalCount":0,"totalBytes":0,"syncedAt":"s"})";
    QTest::newRow("not JSON") << 200 << QByteArray("Service is fine") << format;
    QTest::newRow("empty 200") << 200 << QByteArray() << format;
    QTest::newRow("array") << 200 << QByteArray("[]") << format;
    QTest::newRow("missing user") << 200 << QByteArray(good).replace(R"("user":{"id":"u","name":"n","email":"e"},)", "")
                                  << missing;
    // Zero as text is refused and not converted to a number.
    QTest::newRow("totalBytes text") << 200 << QByteArray(good).replace(R"("totalBytes":0)", R"("totalBytes":"0")")
                                     << format;
    // This number is larger than a 64-bit integer can hold. It has to be refused, not rounded or
    // wrapped into a wrong total.
    QTest::newRow("totalCount beyond 64 bits")
        << 200 << QByteArray(good).replace(R"("totalCount":0)", R"("totalCount":123456789012345678901234567890)") << format;
    // The item is complete except that its date is a number, so checks have to reach into the
    // lists as well.
    QTest::newRow("item with bad date type") << 200
                                             << QByteArray(good).replace(
                                                    R"("items":[])",
                                                    R"("items":[{"i":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","t":"t","u":"https://a.example/","f":"f","b":1,"d":5}])")
                                             << format;
    // Five thousand opening brackets must end in an ordinary error, not in a parser that calls
    // itself until the stack runs out.
    QTest::newRow("deeply nested") << 200 << QByteArray(5000, '[') << format;
    // Valid JSON, padded past the size limit: refused without being read.
    QTest::newRow("12 MB") << 200 << QByteArray(good).append(QByteArray(12 * 1024 * 1024, ' ')) << format;
    // The error text "x" lies at the very start, but a body over the limit is not used, so the
    // general message appears.
    QTest::newRow("12 MB error page") << 503 << QByteArray("{\"error\":\"x\"}").append(QByteArray(12 * 1024 * 1024, ' '))
                                      << "The account service is unavailable. Please try again.";
}

// Besides the error text, this checks that a bad reply leaves no trace: no file under the home
// folder may be added, removed or changed.
void CloudClientTest::untrustedReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    const QStringList before = snapshot(m_environment.home());
    m_service.answerNext("sync", status, body);
    VideoCloudHTTPClient client;
    const auto reply = awaitResult(client.sync(m_token, {makeItem(1)}, std::nullopt));
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error().description(), failure);
    QCOMPARE(snapshot(m_environment.home()), before);
}

// Two separate limits: one for a pause with no data moving, one for the exchange as a whole. Each
// row makes one of them short and the other far too long to matter.
void CloudClientTest::timeLimits_data()
{
    QTest::addColumn<int>("requestMs");
    QTest::addColumn<int>("transferMs");
    QTest::newRow("no data moving") << 300 << 20000;
    QTest::newRow("whole exchange") << 20000 << 300;
}

// The caller gets the same error whichever limit ends the request.
void CloudClientTest::timeLimits()
{
    QFETCH(int, requestMs);
    QFETCH(int, transferMs);
    // Three seconds is ten times the short limit of 300 ms, so the limit runs out well before the
    // service answers.
    m_service.setTroubleDelay(std::chrono::seconds(3));
    m_service.failNext("activity", Trouble::Slow);
    VideoCloudHTTPClient::Limits limits;
    limits.request = std::chrono::milliseconds(requestMs);
    limits.transfer = std::chrono::milliseconds(transferMs);
    VideoCloudHTTPClient client(limits);
    const auto reply = awaitResult(client.loginActivity(m_token, false, std::nullopt));
    QVERIFY(!reply.ok());
    QVERIFY(reply.error().is(VideoCloudError::Kind::Network));
    QCOMPARE(reply.error().description(), QStringLiteral("The request timed out."));
}

// Repeats one request that a cache could answer and looks for state kept between calls, in the
// requests themselves and in the network session.
void CloudClientTest::noCookiesNoCache()
{
    VideoCloudHTTPClient client;
    for (int i = 0; i < 3; ++i)
        QVERIFY(awaitResult(client.loginActivity(m_token, false, std::nullopt)).ok());
    const QList<AccountRequest> requests = m_service.requests("activity");
    QCOMPARE(requests.size(), 3); // each one reached the service despite "Cache-Control: max-age"
    for (const AccountRequest &request : requests)
        QVERIFY(!request.headers.contains("cookie"));
    // The jar is checked as well, because a stored cookie might otherwise wait unseen for a later
    // request.
    QVERIFY(client.session()->cookieJar()->cookiesForUrl(QUrl(m_service.origin())).isEmpty());
    QVERIFY(client.session()->cache() == nullptr);
}

// A reply must not be able to send the request, with its bearer token, to a different origin.
void CloudClientTest::noRedirectToAnotherOrigin()
{
    // "localhost" is another origin than "127.0.0.1", though it reaches the same fake.
    const QString elsewhere = m_service.origin().replace("127.0.0.1", "localhost") + "/api/downloader/activity";
    // The last argument adds a Location header to the prepared 302, aimed at the same endpoint
    // under the other host name.
    m_service.answerNext("activity", 302, QByteArray(), "text/plain", 1, {{"Location", elsewhere.toStdString()}});
    VideoCloudHTTPClient client;
    const auto reply = awaitResult(client.loginActivity(m_token, false, std::nullopt));
    QVERIFY(!reply.ok());
    // Because both names reach the same fake, a followed redirect would be recorded as a second
    // request.
    QCOMPARE(m_service.requests("activity").size(), 1);
}

// With a certificate that cannot be verified, the connection has to fail before anything is sent.
void CloudClientTest::untrustedCertificate()
{
    // Without the test CA the fake's certificate is just a stranger's.
    qunsetenv("TAVRIN_TEST_CA_FILE");
    VideoCloudHTTPClient client;
    const auto reply = awaitResult(client.loginActivity(m_token, false, std::nullopt));
    QVERIFY(!reply.ok());
    QVERIFY(reply.error().is(VideoCloudError::Kind::Network));
    // Checked at the service, since an error on the client's side alone would not prove that the
    // token stayed here.
    QVERIFY(m_service.requests().isEmpty());
}

// Collects error texts and log output from a range of failures while a real password and token are
// in use, then searches all of it for both.
void CloudClientTest::secretsStayOut()
{
    capturedLog.clear();
    // The previous handler is kept so that normal test output can be restored afterwards.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    // A set, so failures with the same wording count once in the size check at the end.
    QSet<QString> descriptions;
    {
        VideoCloudHTTPClient client;
        const auto signIn = awaitResult(client.emailSignIn(m_account.email, password));
        const QString token = signIn.value().token;
        // The wrong password contains the right one, so repeating it in an error text would be
        // found by the same search.
        descriptions << outcome(awaitResult(client.emailSignIn(m_account.email, password + "x"))).error.description();
        // Three kinds of trouble lead through different branches: a lost session, a failure with
        // the general text, and an unreadable reply.
        for (const Trouble trouble : {Trouble::Unauthorized, Trouble::ServerErrorHtml, Trouble::MalformedBody}) {
            m_service.failNext("sync", trouble);
            descriptions << outcome(awaitResult(client.sync(token, {makeItem(3)}, std::nullopt))).error.description();
        }
        m_service.failNext("activity", Trouble::Slow);
        VideoCloudHTTPClient::Limits limits;
        // This client gives up after 200 ms, so the slow answer adds the text for a timeout.
        limits.request = std::chrono::milliseconds(200);
        VideoCloudHTTPClient impatient(limits);
        descriptions << outcome(awaitResult(impatient.loginActivity(token, false, std::nullopt))).error.description();
        // Taking away the test certificate partway adds one more call whose description is
        // searched.
        qunsetenv("TAVRIN_TEST_CA_FILE");
        descriptions << outcome(awaitResult(client.loginActivity(token, true, QStringLiteral("x")))).error.description();
        // The certificate setting has to be back before the logout, or that request could not
        // reach the service.
        m_service.useInThisProcess();
        awaitDone(client.logout(token));
        // The loop walks over a temporary combined list, so a message logged meanwhile cannot
        // disturb it.
        for (const QString &text : descriptions.values() + capturedLog) {
            QVERIFY2(!text.contains(token), qPrintable(text));
            QVERIFY2(!text.contains(password), qPrintable(text));
        }
    }
    // Put back only after the client of the inner block is gone, so what it logs while being
    // destroyed does not go to the normal output either.
    qInstallMessageHandler(previous);
    // At least four different texts must have been collected. If the failures had not happened,
    // the search would have passed without examining anything.
    QVERIFY(descriptions.size() >= 4);
}

// A refused connection gives no reply at all, so the error has to come from the transport and
// still have a text to show.
void CloudClientTest::transportFailure()
{
    // Nothing listens on port 1 of the loopback address.
    qputenv("TAVRIN_ACCOUNT_SERVICE_ORIGIN", "https://127.0.0.1:1");
    // Created after the origin was changed. The next init points the process back at the fake.
    VideoCloudHTTPClient client;
    const auto reply = awaitResult(client.sync(m_token, {makeItem(1)}, std::nullopt));
    QVERIFY(!reply.ok());
    QVERIFY(reply.error().is(VideoCloudError::Kind::Network));
    QVERIFY(!reply.error().description().isEmpty());
    awaitDone(client.logout(m_token)); // still never fails
}

// Destroys the client while its request is still unanswered. The caller's future must end as
// cancelled, or whoever waits on it would wait for good.
void CloudClientTest::clientGoneMidRequest()
{
    m_service.setTroubleDelay(std::chrono::seconds(2));
    m_service.failNext("activity", Trouble::Slow);
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto client = std::make_unique<VideoCloudHTTPClient>();
    auto future = client->loginActivity(m_token, false, std::nullopt);
    // Waits until the service has the request, so the client is destroyed during the exchange and
    // not before it began.
    QTRY_COMPARE(m_service.requests("activity").size(), 1);
    client.reset();
    QTRY_VERIFY(future.isFinished());
    // Being finished is not enough: without the cancelled state, a caller would try to read a
    // result that was never set.
    QVERIFY(future.isCanceled());
}

// The requests need an event loop but no window system, so the test runs with a core application
// only.
QTEST_GUILESS_MAIN(CloudClientTest)
#include "tst_cloud_client.moc"
