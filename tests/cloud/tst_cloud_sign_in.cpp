// Signing in with e-mail and password (and the lockout kept per address) and through the browser's
// return link, against the fake account service over TLS.
#include "AccountTestSupport.h"

#include "VideoCloudHTTPClient.h"
#include "VideoCloudSystemBrowser.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMutex>

using namespace std::chrono_literals;

namespace {

// The state that the hand-made links share with attemptAt, 64 characters long. The code is 16 hex
// digits repeated four times, so 64 as well. Both have the right length and alphabet, so a row
// that is refused fails for the one thing it changes.
const QString state = QString(64, u'5');
const QString code = QStringLiteral("0123456789abcdef").repeated(4);

// An attempt whose state matches the links built here. The creation time is left to the caller,
// which makes the age of a link a plain subtraction with no waiting.
VideoCloudBrowserAttempt attemptAt(std::chrono::steady_clock::time_point createdAt)
{
    return {state, QString(64, u'9'), createdAt};
}

// Stores nothing: every save fails.
class RefusingVault : public VideoCloudTokenVault
{
public:
    // Succeeds with an empty optional, which means "no session stored" and not "could not be
    // read", so an account on this vault starts signed out without an error.
    QFuture<VideoCloudResult<std::optional<QString>>> load() override
    {
        return QtFuture::makeReadyFuture(VideoCloudResult<std::optional<QString>>(std::optional<QString>()));
    }
    // The text matters: badReplies expects this message to reach the account's own message
    // unchanged.
    QFuture<VideoCloudResult<void>> save(const QString &) override
    {
        return QtFuture::makeReadyFuture(VideoCloudResult<void>(VideoCloudError::fileSystem("The disk is full.")));
    }
    // Succeeds, so the failure a test sees can come from saving alone.
    QFuture<VideoCloudResult<void>> remove() override { return QtFuture::makeReadyFuture(VideoCloudResult<void>()); }
};

// Every log line of the process while it lives.
class LogCapture
{
public:
    // The handler that was active is kept for two uses, passing lines on and putting it back at
    // the end. Only one capture may live at a time: a second would keep handle itself as the
    // previous handler, and handle would then call itself without end.
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static QStringList lines()
    {
        // Qt calls the message handler on the thread that logs, so the list may grow while it is
        // read. The caller gets its own copy, taken under the lock.
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The inner block ends the lock before the line is passed on. Were it still held, a
            // previous handler that logs something itself would come back here and wait for a
            // mutex its own thread holds.
            QMutexLocker lock(&s_mutex);
            s_lines.append(message);
        }
        // Passing the line on keeps it in the normal test output as well.
        if (s_previous)
            s_previous(type, context, message);
    }
    // Static because qInstallMessageHandler takes a plain function pointer with no room for an
    // object. The lines are therefore shared by the process and are not emptied when a capture
    // ends.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

} // namespace

// Each test writes what the disk, settings or service should hold, starts an account on the shared
// fixture, drives one way of signing in, and then compares the outcome in several places: message,
// user, stored files and the requests the fake service recorded. The last matters most for
// refusals, since a refused sign-in must send nothing.
class CloudSignInTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. If the fixture cannot be set up, Qt Test skips the tests
    // instead of letting them fail one by one.
    void initTestCase() { QVERIFY(m.setUp()); }
    // Qt Test calls this before each test function and again before each data row, so rows of one
    // table start from the same state too.
    void init() { m.reset(); }

    void authorizationCode_data();
    void authorizationCode();
    void lockKeys();
    void lock_data();
    void lock();
    void emailSignInTakesUpTheStoredQueue();
    void emailSignInFailures();
    void emailSignInDoesNothingWhenBusy();
    void browserPage_data();
    void browserPage();
    void browserSignIn();
    void returnLinksThatAreRefused();
    void onlyTheLatestAttemptCounts();
    void returnLinkTakesOverAnEmailSignIn();
    void badReplies_data();
    void badReplies();
    void browserCannotStart();
    void secretsStayOut();

private:
    // The sign-in requests in the order they were recorded, for both ways of signing in: the
    // password request and the code exchange. Filtering keeps other traffic, such as a sync that
    // follows a sign-in, out of the counts.
    QList<AccountRequest> signInRequests() const
    {
        QList<AccountRequest> result;
        for (const AccountRequest &request : m.service.requests()) {
            if (request.endpoint == QLatin1String("email-signin") || request.endpoint == QLatin1String("auth"))
                result.append(request);
        }
        return result;
    }

    AccountFixture m;
};

// The first rows are links that must be taken; the later ones differ from a good link in one
// point, so a failing row names the check that changed.
void CloudSignInTest::authorizationCode_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<double>("age"); // seconds since the attempt was made
    QTest::addColumn<bool>("accepted");

    const QString items = QStringLiteral("state=%1&code=%2").arg(state, code);
    const QString base = QStringLiteral("tavrin://auth?") + items;
    QTest::newRow("state, code") << base << 1.0 << true;
    QTest::newRow("code, state") << QStringLiteral("tavrin://auth?code=%1&state=%2").arg(code, state) << 1.0 << true;
    QTest::newRow("path /") << "tavrin://auth/?" + items << 1.0 << true;
    QTest::newRow("at once") << base << 0.0 << true;
    QTest::newRow("599.9 s") << base << 599.9 << true;
    // The accepted age runs from 0 up to but not including 600 s: 0.0 and 599.9 pass, 600.0 does
    // not. An attempt dated 1 ms after now is refused as well, so a negative age never counts as
    // fresh.
    QTest::newRow("600 s") << base << 600.0 << false;
    QTest::newRow("before the attempt") << base << -0.001 << false;
    // QUrl lower-cases scheme and host while parsing, so a check of the parsed parts alone would
    // accept this row and the next. The link's text as received has to be looked at.
    QTest::newRow("scheme in capitals") << "TAVRIN://auth?" + items << 1.0 << false;
    QTest::newRow("host in capitals") << "tavrin://AUTH?" + items << 1.0 << false;
    QTest::newRow("other host") << "tavrin://browser-video?" + items << 1.0 << false;
    // Without the two slashes "auth" is the path and the host is empty, although the text looks
    // almost the same.
    QTest::newRow("no authority") << "tavrin:auth?" + items << 1.0 << false;
    QTest::newRow("other path") << "tavrin://auth/callback?" + items << 1.0 << false;
    QTest::newRow("port") << "tavrin://auth:443?" + items << 1.0 << false;
    QTest::newRow("user") << "tavrin://me@auth?" + items << 1.0 << false;
    QTest::newRow("fragment") << base + "#top" << 1.0 << false;
    // A lone "#" gives a fragment that is present but empty. Testing the fragment for emptiness
    // would not tell this link from a good one.
    QTest::newRow("empty fragment") << base + "#" << 1.0 << false;
    QTest::newRow("third item") << base + "&x=1" << 1.0 << false;
    // A trailing "&" counts as a further, empty item. The query must consist of exactly the two
    // expected ones.
    QTest::newRow("empty third item") << base + "&" << 1.0 << false;
    // Two items, so the count is right, but both are the state and the code is missing. A check by
    // count alone would let it through.
    QTest::newRow("two states") << QStringLiteral("tavrin://auth?state=%1&state=%1").arg(state) << 1.0 << false;
    QTest::newRow("other state") << QStringLiteral("tavrin://auth?state=%1&code=%2").arg(QString(64, u'6'), code) << 1.0
                                 << false;
    QTest::newRow("state without value") << QStringLiteral("tavrin://auth?state&code=%1").arg(code) << 1.0 << false;
    // Replaces the first digit, so the length stays 64 and only the upper-case letter is wrong.
    // Codes must be lower-case hex, whereas badReplies shows that a token may hold capitals.
    QTest::newRow("code with A") << QStringLiteral("tavrin://auth?state=%1&code=%2").arg(state, "A" + code.mid(1))
                                 << 1.0 << false;
    QTest::newRow("short code") << QStringLiteral("tavrin://auth?state=%1&code=%2").arg(state, code.mid(1)) << 1.0
                                << false;
    QTest::newRow("code not hex") << QStringLiteral("tavrin://auth?state=%1&code=%2").arg(state, "g" + code.mid(1))
                                  << 1.0 << false;
    QTest::newRow("no code") << QStringLiteral("tavrin://auth?state=%1&c=%2").arg(state, code) << 1.0 << false;
    // "%35" is the escape for "5", so the value decodes to that digit plus the 63 that remain of
    // the state, which equals the full state. Items are compared after decoding. The "%35" itself
    // survives arg(), which fills the lowest place numbers, here 1 and 2, and leaves 35 alone.
    QTest::newRow("encoded state") << QStringLiteral("tavrin://auth?state=%35%1&code=%2").arg(state.mid(1), code) << 1.0
                                   << true;
    // "%zz" is not a valid escape. The link is refused as a whole instead of being repaired or cut
    // back to the good code before it.
    QTest::newRow("bad escape") << QStringLiteral("tavrin://auth?state=%1&code=%2%zz").arg(state, code) << 1.0 << false;
    QTest::newRow("no query") << "tavrin://auth" << 1.0 << false;
    QTest::newRow("not a link") << "clip.mp4" << 1.0 << false;
}

// Calls the link check directly, with no account and no service. The current time is an argument,
// so one reading of the clock serves both ends of the interval and the rows at 599.9 s and 600 s
// do not depend on how fast the test runs.
void CloudSignInTest::authorizationCode()
{
    QFETCH(QString, link);
    QFETCH(double, age);
    QFETCH(bool, accepted);
    const auto now = std::chrono::steady_clock::now();
    // Goes through seconds as a double because the table holds fractions. A negative age moves the
    // creation time past now: -0.001 puts it 1 ms ahead.
    const auto createdAt = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(age));
    const std::optional<QString> result = VideoCloudAccount::authorizationCode(link, now, attemptAt(createdAt));
    QCOMPARE(result, accepted ? std::optional(code) : std::nullopt);
}

// The key is a fixed prefix plus the hex SHA-256 of the address once trimmed and lower-cased, so
// the same address typed differently finds the same lock and the settings key does not spell the
// address out.
void CloudSignInTest::lockKeys()
{
    // Worked out with sha256sum of "me@x.org".
    const QString expected = QStringLiteral("video.signin.lock.")
                             + QCryptographicHash::hash("me@x.org", QCryptographicHash::Sha256).toHex();
    QCOMPARE(VideoCloudAccount::signInLockKey(QStringLiteral(" Me@X.org\n")), expected);
    QCOMPARE(VideoCloudAccount::signInLockKey(QStringLiteral("me@x.org")), expected);
    // Tidying stops at spaces and letter case. A trailing dot makes another address with its own
    // lock.
    QVERIFY(VideoCloudAccount::signInLockKey(QStringLiteral("me@x.org.")) != expected);
}

// Which stored values count as a lock. The time must lie in the future but not too far: 3601 s
// ahead blocks, 3601.5 s does not, so a damaged or odd value cannot shut an address out for long.
void CloudSignInTest::lock_data()
{
    QTest::addColumn<QVariant>("stored"); // a text in seconds from now, or another value
    QTest::addColumn<bool>("blocks");

    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());
    // Writes the time as ISO text with milliseconds, the form a lock is expected in. For example
    // at(0.2) is the fixed time plus 200 ms, and at(-10) lies ten seconds before it.
    const auto at = [&](double seconds) {
        return QVariant(now.addMSecs(qint64(seconds * 1000)).toString(Qt::ISODateWithMs));
    };
    QTest::newRow("3601 s ahead") << at(3601) << true;
    QTest::newRow("0.2 s ahead") << at(0.2) << true;
    QTest::newRow("3601.5 s ahead") << at(3601.5) << false;
    QTest::newRow("3602 s ahead") << at(3602) << false;
    QTest::newRow("passed") << at(-10) << false;
    // A lock ends at its stored time: when that equals now, signing in is allowed again.
    QTest::newRow("now") << at(0) << false;
    // A valid time 60 s ahead that would block if it had milliseconds. The form is checked
    // strictly, and a value in another form is treated as no lock. The next row does the same with
    // a number.
    QTest::newRow("without milliseconds") << QVariant(now.addSecs(60).toString(Qt::ISODate)) << false;
    QTest::newRow("a number") << QVariant(now.addSecs(60).toMSecsSinceEpoch()) << false;
    QTest::newRow("text") << QVariant(QStringLiteral("soon")) << false;
}

// Runs one sign-in with the right password against each stored value, so whether a request goes
// out depends on the lock alone.
void CloudSignInTest::lock()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, blocks);

    SettingsStore::setInstance(m.store.get());
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    // Must be the same moment as in lock_data, since the stored values are measured from it. With
    // the real clock the rows would shift by the time between the two.
    account->surroundings.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc()); };
    const QString key = VideoCloudAccount::signInLockKey(m.ana.email);
    // Stored under the key of the fixture's address, while the sign-in below uses capitals, a
    // leading space and a newline. The rows that block thus also prove that lookup and typing
    // agree on the key.
    m.store->setValue(key, stored);

    awaitDone(account->signIn(QStringLiteral(" ANA@example.com\n"), QStringLiteral("secret")));
    // Taken back before the checks because a failing QCOMPARE returns from the function at once,
    // and the process-wide instance would then still point at this fixture's store.
    SettingsStore::setInstance(nullptr);
    if (blocks) {
        // A blocked try reads like any other failed one, and the stored lock is left as it was, so
        // trying again neither extends nor shortens it.
        QCOMPARE(account->message(), AccountTexts::somethingWrong);
        QVERIFY(signInRequests().isEmpty());
        QVERIFY(!account->user());
        QCOMPARE(m.store->value(key), stored);
    } else {
        // Sent with the address trimmed, its letter case kept; the lock is gone after success.
        QCOMPARE(signInRequests().size(), 1);
        QCOMPARE(signInRequests()[0].json().value("email").toString(), QStringLiteral("ANA@example.com"));
        QCOMPARE(account->user(), m.user(m.ana));
        QVERIFY(!m.store->contains(key));
    }
    QVERIFY(!account->working());
}

void CloudSignInTest::emailSignInTakesUpTheStoredQueue()
{
    // Ana signed out earlier with two downloads still queued here.
    VideoCloudDiskState state;
    VideoCloudPartition stored;
    stored.pending = makeItems(2);
    state.partitions.insert(m.ana.id, stored);
    // A second account's partition, empty here. It must still be in the file after Ana signs in,
    // which the count of two partitions checks below.
    state.partitions.insert(m.bea.id, {});
    m.writeState(state);
    auto account = m.makeAccount();
    awaitDone(account->start(true));
    AccountFixture::settle(*account);
    // Stored queues alone cause no traffic: while nobody is signed in, the start sends nothing.
    QVERIFY(m.service.requests().isEmpty());
    // Attached after the start, so it counts the sign-in alone: one change to working and one
    // back, hence 2.
    QSignalSpy working(account.get(), &VideoCloudAccount::workingChanged);

    const QList<AccountRequest> run =
        m.requestsOfRun(*account, [&] { account->signIn(m.ana.email, QStringLiteral("secret")); });
    QCOMPARE(account->message(), AccountTexts::upToDate);
    QCOMPARE(working.count(), 2);
    QCOMPARE(account->user(), m.user(m.ana));
    QCOMPARE(m.store->value(activeOwnerKey).toString(), m.ana.id);
    // The sync it asked for uploaded the stored queue.
    const QList<AccountRequest> uploads = AccountFixture::historyRequests(run);
    QVERIFY(!uploads.isEmpty());
    // The upload carries both queued items in the order they were stored.
    QCOMPARE(AccountFixture::uploadedIDs(uploads[0]), (QStringList{idText(stored.pending[0].id), idText(stored.pending[1].id)}));
    QVERIFY(account->partition().pending.isEmpty());
    QCOMPARE(m.readState().user, m.user(m.ana));
    QCOMPARE(m.readState().partitions.size(), 2);
    const auto token = awaitResult(m.vault->load());
    QVERIFY(token.ok() && token.value());
    // The upload must use the token that was saved to the vault, which shows that the session on
    // disk and the one in use are the same.
    QCOMPARE(uploads[0].headers.value("authorization"), QStringLiteral("Bearer ") + *token.value());
}

void CloudSignInTest::emailSignInFailures()
{
    SettingsStore::setInstance(m.store.get());
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    const QString key = VideoCloudAccount::signInLockKey(m.ana.email);

    // A wrong password and a lockout read alike; only the lockout keeps its retry time.
    awaitDone(account->signIn(m.ana.email, QStringLiteral("wrong")));
    QCOMPARE(account->message(), AccountTexts::somethingWrong);
    QVERIFY(!m.store->contains(key));
    QVERIFY(!account->working());

    // The right password is used on purpose: the refusal then comes from the lockout and not from
    // the password.
    m.service.failNext("email-signin", Trouble::Lockout);
    awaitDone(account->signIn(m.ana.email, QStringLiteral("secret")));
    QCOMPARE(account->message(), AccountTexts::somethingWrong);
    // The wrong password and the lockout, one request each. This shows the first failure did not
    // block the second try.
    QCOMPARE(signInRequests().size(), 2);
    const auto until = account->signInLockedUntil(m.ana.email);
    QVERIFY(until);
    // Equal to the millisecond, so the service's retry time is kept without rounding when it is
    // written to the settings as text and read back.
    QCOMPARE(until->toMSecsSinceEpoch(), m.service.lockoutRetryAtMs());
    QVERIFY(VideoCloudLockout::remainingText(*until, QDateTime::currentDateTimeUtc()));

    // The next try, even with the right password, sends nothing while the lock lasts.
    m.service.clearRequests();
    awaitDone(account->signIn(m.ana.email, QStringLiteral("secret")));
    QVERIFY(signInRequests().isEmpty());
    QVERIFY(!account->user());
    // Another address is not locked.
    awaitDone(account->signIn(m.bea.email, QStringLiteral("secret")));
    QCOMPARE(account->user(), m.user(m.bea));
    SettingsStore::setInstance(nullptr);
}

// Two states in which signing in is a no-op: somebody is signed in, or another sign-in is running.
// In both the returned future still finishes, so a caller that waits for it does not hang.
void CloudSignInTest::emailSignInDoesNothingWhenBusy()
{
    // Signed in already.
    auto account = m.startSignedIn({}, {}, false);
    awaitDone(account->signIn(m.bea.email, QStringLiteral("secret")));
    QVERIFY(signInRequests().isEmpty());
    QCOMPARE(account->message(), QString());

    // A sign-in in flight.
    account.reset();
    m.reset();
    account = m.makeAccount();
    awaitDone(account->start(false));
    // Keeps the first request unanswered for half a second, long enough for the second call to
    // meet it in flight.
    m.service.delayNext("email-signin", 500ms);
    const QFuture<void> first = account->signIn(m.ana.email, QStringLiteral("secret"));
    // Checked with no wait in between: working is set before signIn returns, and that is what
    // stops a second call made right after it.
    QVERIFY(account->working());
    awaitDone(account->signIn(m.bea.email, QStringLiteral("secret")));
    awaitDone(first);
    QCOMPARE(signInRequests().size(), 1);
    QCOMPARE(account->user(), m.user(m.ana));
}

void CloudSignInTest::browserPage_data()
{
    QTest::addColumn<QString>("provider"); // raw value, empty for none
    QTest::newRow("no provider") << QString();
    QTest::newRow("google") << "google";
    QTest::newRow("facebook") << "facebook";
}

// Swaps the browser for a function that records the address, then takes the address apart.
// Returning true reports the page as opened, which is why the attempt stays pending afterwards.
void CloudSignInTest::browserPage()
{
    QFETCH(QString, provider);
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    std::optional<QUrl> opened;
    account->surroundings.openURL = [&](const QUrl &url) {
        opened = url;
        return true;
    };
    account->beginBrowserSignIn(VideoCloudProviders::fromRawValue(provider));
    QVERIFY(opened);
    QCOMPARE(account->message(), AccountTexts::inBrowser);
    const auto attempt = account->attempt();
    QVERIFY(attempt);

    QCOMPARE(opened->scheme(), QStringLiteral("https"));
    // Compared with the fake service's own origin, port included, so the page is opened at the
    // service the account talks to.
    QCOMPARE(opened->authority(), QUrl(m.service.origin()).authority());
    QCOMPARE(opened->path(), QStringLiteral("/account/"));
    // A list and not a map, because the order of the items is compared too. The challenge is the
    // SHA-256 of the verifier's 64 characters as text, not of the bytes they spell in hex, in
    // URL-safe Base64 without padding. A service that hashes the decoded bytes would get a
    // different value.
    QList<QPair<QString, QString>> expected{{"app_callback", "downloader"},
                                            {"state", attempt->state},
                                            {"challenge", QString::fromLatin1(QCryptographicHash::hash(
                                                              attempt->verifier.toLatin1(), QCryptographicHash::Sha256)
                                                              .toBase64(QByteArray::Base64UrlEncoding
                                                                        | QByteArray::OmitTrailingEquals))}};
    if (!provider.isEmpty())
        expected.append({"provider", provider});
    QCOMPARE(QUrlQuery(*opened).queryItems(), expected);
    // 32 hash bytes make 44 Base64 characters, the last of them "="; with the padding left off 43
    // remain.
    QCOMPARE(expected[2].second.size(), 43);
    // Two separate 256-bit draws; the verifier itself never leaves.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    QVERIFY(hex64.match(attempt->state).hasMatch());
    QVERIFY(hex64.match(attempt->verifier).hasMatch());
    QVERIFY(attempt->state != attempt->verifier);
    QVERIFY(!opened->toString().contains(attempt->verifier));
    // Preparing and opening the page is local work. The service first hears from the account when
    // the return link is exchanged.
    QVERIFY(m.service.requests().isEmpty());
}

// Follows the whole browser way without a browser: the page address is prepared, the fixture makes
// the return link for it as if Bea had signed in there, and the account exchanges the link's code
// for a session.
void CloudSignInTest::browserSignIn()
{
    VideoCloudPartition stored;
    stored.pending = makeItems(1);
    VideoCloudDiskState state;
    state.partitions.insert(m.bea.id, stored);
    m.writeState(state);
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    const std::optional<QUrl> page = account->prepareBrowserSignIn(std::nullopt);
    QVERIFY(page);
    const QString link = m.returnLink(*page, m.bea);
    // Copied now because taking the link clears the attempt, and the verifier is needed below to
    // check the exchange.
    const QString verifier = account->attempt()->verifier;

    // Delivered twice (a browser that opens the link twice): one exchange.
    QVERIFY(account->handleCallback(link));
    QVERIFY(account->working());
    // The attempt is used up as soon as the link is taken, before the service answers. That is
    // what turns the second delivery away.
    QVERIFY(!account->attempt());
    QVERIFY(!account->handleCallback(link));
    // The second delivery changes the message but does not disturb the running exchange, whose
    // success replaces the message later.
    QCOMPARE(account->message(), AccountTexts::invalidLink);
    QVERIFY(QTest::qWaitFor([&] { return !account->working(); }));
    QCOMPARE(account->user(), m.user(m.bea));
    QCOMPARE(account->partition(), stored);
    QCOMPARE(account->message(), AccountTexts::signedIn);
    const QList<AccountRequest> exchanges = m.service.requests("auth");
    QCOMPARE(exchanges.size(), 1);
    // The body is compared as a whole: it holds the code from the link and the verifier, and
    // nothing else.
    QCOMPARE(exchanges[0].json(), (QJsonObject{{"code", QUrlQuery(QUrl(link)).queryItemValue("code")}, {"verifier", verifier}}));
    QCOMPARE(m.readState().user, m.user(m.bea));
}

void CloudSignInTest::returnLinksThatAreRefused()
{
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    // Without a pending attempt, even a well-formed link is refused.
    QVERIFY(!account->handleCallback(QStringLiteral("tavrin://auth?state=%1&code=%2").arg(state, code)));
    QCOMPARE(account->message(), AccountTexts::invalidLink);

    auto clock = std::chrono::steady_clock::now();
    // Captures the variable by reference, so changing clock later moves the account's time. It is
    // set before the page is prepared so that the attempt's creation time comes from the same
    // clock.
    account->surroundings.monotonic = [&] { return clock; };
    const std::optional<QUrl> page = account->prepareBrowserSignIn(std::nullopt);
    QVERIFY(page);
    const QString link = m.returnLink(*page, m.ana);
    const auto attempt = account->attempt();
    // Links that are good but for one change. QString(link) makes a copy first, since replace
    // changes the string it is called on. A refusal must not use up the attempt, or the good link
    // at the end would fail.
    for (const QString &bad : {QString(link).replace("tavrin:", "TAVRIN:"), link + "#x", link + "&x=1",
                               QString(link).replace("auth?", "auth:1?")}) {
        QVERIFY(!account->handleCallback(bad));
        QCOMPARE(account->message(), AccountTexts::invalidLink);
    }
    // 600 s on: too old, and the attempt stays pending.
    clock += 600s;
    QVERIFY(!account->handleCallback(link));
    QCOMPARE(account->attempt()->state, attempt->state);
    // A short wait, so that a request started by mistake would have time to reach the service
    // before the record is checked.
    QTest::qWait(50);
    QVERIFY(signInRequests().isEmpty());
    QVERIFY(!account->working());
    QVERIFY(!account->user());
    // At 599 s it is still good.
    clock -= 1s;
    QVERIFY(account->handleCallback(link));
    QVERIFY(QTest::qWaitFor([&] { return !account->working(); }));
    QCOMPARE(account->user(), m.user(m.ana));
}

// Preparing a second page replaces the pending attempt. The first link then carries a state that
// no longer matches, and refusing it leaves the second attempt usable.
void CloudSignInTest::onlyTheLatestAttemptCounts()
{
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    const QString first = m.returnLink(*account->prepareBrowserSignIn(std::nullopt), m.ana);
    const QString second = m.returnLink(*account->prepareBrowserSignIn(VideoCloudProvider::google), m.ana);
    QVERIFY(!account->handleCallback(first));
    QCOMPARE(account->message(), AccountTexts::invalidLink);
    QVERIFY(account->handleCallback(second));
    QVERIFY(QTest::qWaitFor([&] { return !account->working(); }));
    QCOMPARE(account->user(), m.user(m.ana));
    QCOMPARE(m.service.requests("auth").size(), 1);
}

// Two sign-ins overlap, Ana's by password and Bea's by link. The link wins, and the password
// request's later answer must change nothing.
void CloudSignInTest::returnLinkTakesOverAnEmailSignIn()
{
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    // Prepared before the e-mail sign-in starts, because no page can be prepared once working is
    // set.
    const std::optional<QUrl> page = account->prepareBrowserSignIn(std::nullopt);
    m.service.delayNext("email-signin", 800ms);
    const QFuture<void> email = account->signIn(m.ana.email, QStringLiteral("secret"));
    QVERIFY(account->working());
    // Browser sign-in cannot start while one runs, but the pending attempt's link is taken.
    QVERIFY(!account->prepareBrowserSignIn(std::nullopt));
    QVERIFY(account->handleCallback(m.returnLink(*page, m.bea)));
    awaitDone(email);
    QVERIFY(QTest::qWaitFor([&] { return !account->working(); }));
    // Extra time for Ana's delayed answer to do harm. If it were still applied, the user, the
    // message or the state file would show it in the checks below.
    QTest::qWait(100);
    QCOMPARE(account->user(), m.user(m.bea));
    QVERIFY(!account->working());
    QCOMPARE(account->message(), AccountTexts::signedIn);
    QCOMPARE(m.readState().user, m.user(m.bea));
}

// Replies with status 200 whose content cannot be used, plus two where the reply is good. The
// words in capitals are filled in by badReplies. The expiry "x" also appears in the row that
// succeeds, so it is not what the other rows fail on.
void CloudSignInTest::badReplies_data()
{
    QTest::addColumn<QByteArray>("reply"); // "%USER%" stands for Ana's id
    QTest::addColumn<bool>("refusingVault");
    QTest::addColumn<QString>("message");

    const QString invalid = AccountTexts::invalidReply;
    QTest::newRow("cut off") << QByteArray(R"({"token": "0123)") << false << invalid;
    QTest::newRow("not JSON") << QByteArray("<html>") << false << invalid;
    QTest::newRow("no user") << QByteArray(R"({"token":"TOKEN","expiresAt":"x"})") << false << invalid;
    QTest::newRow("short token")
        << QByteArray(R"({"token":"abc","user":{"id":"%USER%","name":"A","email":"a@x"},"expiresAt":"x"})") << false
        << invalid;
    QTest::newRow("token not hex")
        << QByteArray(R"({"token":"TOKENG","user":{"id":"%USER%","name":"A","email":"a@x"},"expiresAt":"x"})") << false
        << invalid;
    QTest::newRow("empty user id")
        << QByteArray(R"({"token":"TOKEN","user":{"id":"","name":"A","email":"a@x"},"expiresAt":"x"})") << false
        << invalid;
    // The reply itself is good. The sign-in fails because the token cannot be saved, and the
    // vault's own message is shown.
    QTest::newRow("vault refuses")
        << QByteArray(R"({"token":"TOKEN","user":{"id":"%USER%","name":"A","email":"a@x"},"expiresAt":"x"})") << true
        << "The disk is full.";
    QTest::newRow("upper-case token is taken")
        << QByteArray(R"({"token":"UPPER","user":{"id":"%USER%","name":"A","email":"a@x"},"expiresAt":"x"})") << false
        << AccountTexts::signedIn;
}

// Sends the same reply down both ways of signing in and checks that a failure leaves nothing
// behind: no user, no session file and no state file.
void CloudSignInTest::badReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, refusingVault);
    QFETCH(QString, message);
    // The order counts. Were TOKEN replaced first, "TOKENG" would become 64 times "a" plus "G", 65
    // characters, and the row would be refused for its length. As it is, the token has 64
    // characters and fails on the "g".
    reply.replace("%USER%", m.ana.id.toUtf8())
        .replace("TOKENG", QByteArray(63, 'a') + "g")
        .replace("TOKEN", QByteArray(64, 'a'))
        .replace("UPPER", QByteArray(32, 'A') + QByteArray(32, 'f'));
    m.service.answerNext("auth", 200, reply);
    m.service.answerNext("email-signin", 200, reply);
    // Built by hand and not by the fixture, so that the vault can be the one that refuses to save.
    auto account = std::make_unique<VideoCloudAccount>(
        m.stateFile(),
        refusingVault ? std::shared_ptr<VideoCloudTokenVault>(std::make_shared<RefusingVault>()) : m.vault, nullptr,
        m.store.get());
    awaitDone(account->start(false));

    // The browser way shows the failure; the e-mail way reads "Something is wrong" for all of them.
    m.signInThroughBrowser(*account, m.ana);
    QCOMPARE(account->message(), message);
    const bool signedIn = message == AccountTexts::signedIn;
    QCOMPARE(account->user().has_value(), signedIn);
    QCOMPARE(QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()), signedIn);
    QCOMPARE(QFileInfo::exists(m.stateFile()), signedIn);
    // The row that succeeds ends here: with a user signed in, the e-mail way would do nothing.
    if (signedIn)
        return;
    awaitDone(account->signIn(m.ana.email, QStringLiteral("secret")));
    QCOMPARE(account->message(), AccountTexts::somethingWrong);
    QVERIFY(!account->user());
    QVERIFY(!QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
    QVERIFY(!QFileInfo::exists(m.stateFile()));
}

// Two ways in which browser sign-in fails before the service is involved. Neither may leave an
// attempt behind, since no page was shown that could return to it.
void CloudSignInTest::browserCannotStart()
{
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    int opens = 0;
    account->surroundings.openURL = [&](const QUrl &) {
        ++opens;
        return false;
    };
    account->beginBrowserSignIn(std::nullopt);
    QCOMPARE(opens, 1);
    QCOMPARE(account->message(), QStringLiteral("Could not open the system browser."));
    QVERIFY(!account->attempt());

    // No fresh random values: nothing opens.
    int draws = 0;
    account->surroundings.randomToken = [&]() -> std::optional<QString> {
        return ++draws == 1 ? std::optional(QString(64, u'1')) : std::nullopt;
    };
    account->beginBrowserSignIn(VideoCloudProvider::facebook);
    QCOMPARE(opens, 1);
    QCOMPARE(account->message(), QStringLiteral("Could not start sign-in. Please try again."));
    QVERIFY(!account->attempt());
}

// Password, token, code, verifier, state and the account-page link reach no log line, no message and
// no file but the vault's, through every way of signing in and out.
void CloudSignInTest::secretsStayOut()
{
    // Comes first so that the account's start and both sign-ins are captured as well.
    LogCapture logs;
    const QString password = QStringLiteral("pw-Zq8#unique");
    const auto ana = m.service.addAccount(QStringLiteral("zed@example.com"), password, QStringLiteral("Zed"));
    QStringList secrets{password};
    QStringList messages;
    auto account = m.makeAccount();
    // Collects each message as it changes, since one that is replaced moments later would be
    // missed by looking at the end.
    connect(account.get(), &VideoCloudAccount::messageChanged, this, [&] { messages << account->message(); });
    awaitDone(account->start(true));

    // The wrong password contains the right one, so a leak of this failed try is found by the same
    // search.
    awaitDone(account->signIn(ana.email, password + "x")); // wrong first
    awaitDone(account->signIn(ana.email, password));
    QVERIFY(account->user());
    // Read while signed in, because signing out removes the session from the vault.
    secrets << *awaitResult(m.vault->load()).value();
    AccountFixture::settle(*account);
    awaitDone(account->signOut());

    // The real opener: with no desktop to open the page in, Qt complains about the link in the log.
    account->surroundings.openURL = [&](const QUrl &page) {
        secrets << page.toString() << page.query() << QUrlQuery(page).queryItemValue("state");
        return openInSystemBrowser(page);
    };
    account->beginBrowserSignIn(VideoCloudProvider::google);
    QVERIFY(!account->attempt()); // could not be opened here
    const std::optional<QUrl> page = account->prepareBrowserSignIn(std::nullopt);
    secrets << page->toString() << page->query() << account->attempt()->state << account->attempt()->verifier
            << QUrlQuery(*page).queryItemValue("challenge");
    const QString link = m.returnLink(*page, ana);
    secrets << QUrlQuery(QUrl(link)).queryItemValue("code");
    // The refused link still contains the state and the code, so this covers the path that turns
    // links down. The attempt survives it for the good link that follows.
    QVERIFY(!account->handleCallback(link + "#bad"));
    QVERIFY(account->handleCallback(link));
    QVERIFY(QTest::qWaitFor([&] { return !account->working(); }));
    QVERIFY(account->user());
    secrets << *awaitResult(m.vault->load()).value();
    AccountFixture::settle(*account);
    awaitDone(account->signOut());
    // Writes pending settings to disk, so that the search below sees them.
    m.store->flush();

    // Every file of the home, the vault's included (it holds the token sealed, never as text).
    QStringList places = LogCapture::lines() + messages;
    // Hidden files and subfolders are included; without those flags the iterator would pass over
    // them in silence.
    QDirIterator files(m.environment().home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Latin-1 turns each byte into one character, so binary files are searched without loss and
    // the ASCII secrets keep their form.
    while (files.hasNext())
        places << QString::fromLatin1(fileBytes(files.next()));
    for (const QString &secret : std::as_const(secrets)) {
        // Guards the search itself. An empty secret, for instance from a query item that was not
        // found, is contained in every string and would report a leak that is none.
        QVERIFY(secret.size() >= 8);
        for (const QString &place : std::as_const(places))
            QVERIFY2(!place.contains(secret), qPrintable(QStringLiteral("a secret in: ") + place.left(200)));
    }
}

QTEST_MAIN(CloudSignInTest)
#include "tst_cloud_sign_in.moc"
