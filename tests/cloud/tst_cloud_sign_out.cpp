// Signing out, deleting the cloud history, the login-device calls and the account requests' limits,
// against the fake account service over TLS.
#include "AccountTestSupport.h"

using namespace std::chrono_literals;

namespace {

// The fixture's vault, except that removing the session fails.
class StuckVault : public VideoCloudTokenVault
{
public:
    // Shares the fixture's vault instead of copying it, so a session the fixture has stored is the
    // one the account restores.
    explicit StuckVault(std::shared_ptr<VideoCloudTokenVault> inner) : m_inner(std::move(inner)) {}
    QFuture<VideoCloudResult<std::optional<QString>>> load() override { return m_inner->load(); }
    QFuture<VideoCloudResult<void>> save(const QString &token) override { return m_inner->save(token); }
    QFuture<VideoCloudResult<void>> remove() override
    {
        // Fails without asking the inner vault, so the stored session really stays, and a later
        // load still finds it.
        return QtFuture::makeReadyFuture(VideoCloudResult<void>(VideoCloudError::fileSystem("Permission denied.")));
    }

private:
    std::shared_ptr<VideoCloudTokenVault> m_inner;
};

} // namespace

// The tests start an account that is already signed in, run one call, and compare memory, state
// file and service side by side. Many hold back an answer of the fake service to place a second
// call in the middle of the first, since what matters there is whose result is applied.
class CloudSignOutTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m.setUp()); }
    void init() { m.reset(); }

    void signOutKeepsTheQueueForLater();
    void signOutWithoutToken();
    void signOutThatCannotRemoveTheSession();
    void signOutDuringCodeExchange();
    void deleteHistory();
    void deleteHistoryFails();
    void deleteHistoryWaitsForSync();
    void deletionGivesSyncingBackAfterFailedSignOut();
    void downloadSavedDuringDeletionStays();
    void loginActivity();
    void accountRequestReplyIsCapped();
    void accountRequestHasAWholeExchangeLimit();

private:
    // Stores a signed-in session through the fixture first, then opens it with an account whose
    // vault cannot remove it. The requests of the start are cleared, so the tests count just what
    // they cause themselves.
    std::unique_ptr<VideoCloudAccount> startWithStuckVault(const VideoCloudPartition &partition)
    {
        m.token = m.storeSignedIn(partition);
        auto account = std::make_unique<VideoCloudAccount>(m.stateFile(), std::make_shared<StuckVault>(m.vault),
                                                           nullptr, m.store.get());
        awaitDone(account->start(false));
        m.service.clearRequests();
        return account;
    }

    AccountFixture m;
};

// Signing out empties the account in memory and takes the user out of the file, but leaves the
// stored queues, so downloads not yet uploaded wait for the next sign-in.
void CloudSignOutTest::signOutKeepsTheQueueForLater()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    auto account = m.startSignedIn(partition, {{m.bea.id, {}}}, false);
    const QString token = m.token;
    QSignalSpy users(account.get(), &VideoCloudAccount::userChanged);

    awaitDone(account->signOut());
    QCOMPARE(users.count(), 1);
    QVERIFY(!account->user());
    QCOMPARE(account->partition(), VideoCloudPartition());
    QCOMPARE(account->message(), AccountTexts::signedOut);
    QVERIFY(!account->working() && !account->syncing());
    QVERIFY(!m.store->contains(activeOwnerKey));
    QVERIFY(!QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
    // The file holds no account as signed in, and every stored queue.
    const auto stored = VideoCloudJson::parseObject(fileBytes(m.stateFile()));
    QVERIFY(stored && !stored->contains("user"));
    QCOMPARE(m.readState().partitions.value(m.ana.id).pending, partition.pending);
    QVERIFY(m.readState().partitions.contains(m.bea.id));
    // The service hears of it afterwards, with the old token, and ends that session.
    QTRY_COMPARE(m.service.requests("logout").size(), 1);
    QCOMPARE(m.service.requests("logout")[0].headers.value("authorization"), QStringLiteral("Bearer ") + token);
    m.service.clearRequests();
    // The token is gone here as well: the call fails and nothing is sent.
    QVERIFY(!awaitResult(account->loginActivity(false, std::nullopt)).ok());
    QVERIFY(m.service.requests().isEmpty());

    // Signing in to the same account again takes its queue up.
    m.signInThroughBrowser(*account, m.ana);
    QCOMPARE(account->user(), m.user(m.ana));
    QCOMPARE(account->partition().pending, partition.pending);
}

// With no token there is no session for the service to end, so signing out just cleans up locally:
// the user left over in the state file is removed and no request follows.
void CloudSignOutTest::signOutWithoutToken()
{
    // A state file that names Ana, but no session: the restore leaves the account signed out.
    VideoCloudDiskState state;
    state.user = m.user(m.ana);
    state.partitions.insert(m.ana.id, {});
    m.writeState(state);
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    awaitDone(account->signOut());
    QCOMPARE(account->message(), AccountTexts::signedOut);
    QVERIFY(!m.readState().user);
    // The request after a sign-out comes late, so its absence can be judged only after a pause.
    QTest::qWait(200);
    QVERIFY(m.service.requests().isEmpty());
}

// Removing the session decides the sign-out. When that fails the user stays signed in, and the
// queue, the settings entry and the state file are as before, byte for byte. Otherwise the file
// could say "signed out" while a usable session is still on disk.
void CloudSignOutTest::signOutThatCannotRemoveTheSession()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(1);
    auto account = startWithStuckVault(partition);
    const QByteArray stateBefore = fileBytes(m.stateFile());
    awaitDone(account->signOut());
    QCOMPARE(account->message(), QStringLiteral("Permission denied."));
    QCOMPARE(account->user(), m.user(m.ana));
    QCOMPARE(account->partition(), partition);
    QCOMPARE(fileBytes(m.stateFile()), stateBefore);
    QCOMPARE(m.store->value(activeOwnerKey).toString(), m.ana.id);
    // The service must not be told either: ending the session there would leave this still
    // signed-in account with a dead token.
    QTest::qWait(100);
    QVERIFY(m.service.requests("logout").isEmpty());
}

// Signing out while the code is being exchanged. It ends the working state at once, and the answer
// that comes later must not sign anybody in or leave a session file.
void CloudSignOutTest::signOutDuringCodeExchange()
{
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    const std::optional<QUrl> page = account->prepareBrowserSignIn(std::nullopt);
    m.service.delayNext("auth", 800ms);
    QVERIFY(account->handleCallback(m.returnLink(*page, m.ana)));
    QVERIFY(account->working());
    awaitDone(account->signOut());
    QVERIFY(!account->working());
    QTRY_COMPARE(m.service.requests("auth").size(), 1);
    // Longer than the 800 ms delay, so the answer has certainly been sent by the time of the
    // checks.
    QTest::qWait(1200); // the exchange's answer arrives and is dropped
    QVERIFY(!account->user());
    QVERIFY(!account->working());
    QCOMPARE(account->message(), AccountTexts::signedOut);
    QVERIFY(!QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
}

void CloudSignOutTest::deleteHistory()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(1);
    partition.items = makeItems(2, 5);
    partition.totalCount = 2;
    partition.totalBytes = 11000;
    partition.lastSync = QStringLiteral("2026-03-02T10:00:00.000Z");
    // The same items are put on the service, so the check for an empty history there proves a
    // deletion and not just a history that never existed.
    for (const VideoCloudItem &item : partition.items)
        m.service.addHistory(m.ana.id, item.toJson());
    auto account = m.startSignedIn(partition, {}, false);
    QSignalSpy syncing(account.get(), &VideoCloudAccount::syncingChanged);

    awaitDone(account->deleteCloudHistory());
    // One change to true and one back to false: a deletion uses the same flag as a sync run, which
    // keeps the two from overlapping.
    QCOMPARE(syncing.count(), 2);
    QVERIFY(!account->syncing());
    // The whole partition is cleared, the queued download included. Left in the queue, it would be
    // uploaded by the next sync and the history would start to fill again.
    QCOMPARE(account->partition(), VideoCloudPartition());
    QCOMPARE(m.readState().partitions.value(m.ana.id), VideoCloudPartition());
    QCOMPARE(account->message(), AccountTexts::deleted);
    QVERIFY(m.service.history(m.ana.id).isEmpty());
    const QList<AccountRequest> sent = m.service.requests("sync");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QStringLiteral("DELETE"));
    QCOMPARE(sent[0].headers.value("authorization"), QStringLiteral("Bearer ") + m.token);
}

// The service answers with an error page in HTML. The user gets a readable message instead of a
// parsing error, and memory and file stay untouched because the deletion is applied only after it
// succeeded.
void CloudSignOutTest::deleteHistoryFails()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(1);
    auto account = m.startSignedIn(partition, {}, false);
    const QByteArray stateBefore = fileBytes(m.stateFile());
    m.service.failNext("sync", Trouble::ServerErrorHtml);
    awaitDone(account->deleteCloudHistory());
    QCOMPARE(account->message(), QStringLiteral("The account service is unavailable. Please try again."));
    QCOMPARE(account->partition(), partition);
    QCOMPARE(fileBytes(m.stateFile()), stateBefore);
    QVERIFY(!account->syncing());

    // Signed out: nothing is sent.
    awaitDone(account->signOut());
    m.service.clearRequests();
    // After the sign-out there is no token to send, so the call finishes without a request.
    awaitDone(account->deleteCloudHistory());
    QTest::qWait(100);
    QVERIFY(m.service.requests("sync").isEmpty());
}

// A deletion asked for during a sync run returns without sending anything, and the run goes on to
// its end. The record holds POST requests alone, no DELETE, and the synced items are there
// afterwards.
void CloudSignOutTest::deleteHistoryWaitsForSync()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    auto account = m.startSignedIn(partition, {}, true);
    m.service.delayNext("sync:history", 800ms);
    account->scheduleSync();
    // Set as soon as scheduleSync returns, which is how the deletion on the next line knows that a
    // run is under way.
    QVERIFY(account->syncing());
    awaitDone(account->deleteCloudHistory());
    QVERIFY(account->syncing()); // still the sync run's
    AccountFixture::settle(*account);
    for (const AccountRequest &request : m.service.requests("sync"))
        QCOMPARE(request.method, QStringLiteral("POST"));
    QVERIFY(!account->partition().items.isEmpty());
}

// A sign-out whose session removal failed moves the generation on while a deletion waits; the deletion
// drops its result but still gives `syncing` back, so syncs and deletions work again.
void CloudSignOutTest::deletionGivesSyncingBackAfterFailedSignOut()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(1);
    auto account = startWithStuckVault(partition);
    // Keeps the deletion waiting long enough for the failed sign-out to happen in between.
    m.service.delayNext("sync", 800ms);
    const QFuture<void> deleting = account->deleteCloudHistory();
    QVERIFY(account->syncing());
    awaitDone(account->signOut());
    QCOMPARE(account->message(), QStringLiteral("Permission denied."));
    awaitDone(deleting);
    QVERIFY(!account->syncing());
    QCOMPARE(account->partition(), partition); // the late result is not applied
    QCOMPARE(account->message(), QStringLiteral("Permission denied."));

    // A second deletion is the real proof: it would return without effect if the flag were still
    // held by the first one.
    awaitDone(account->deleteCloudHistory());
    QCOMPARE(account->message(), AccountTexts::deleted);
    QVERIFY(!account->syncing());
}

// Only what was queued when the deletion began is dropped. A download saved while the request is
// under way belongs to the time after it and stays queued, in memory and in the file.
void CloudSignOutTest::downloadSavedDuringDeletionStays()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    auto account = m.startSignedIn(partition, {}, false);
    m.service.delayNext("sync", 800ms);
    const QFuture<void> deleting = account->deleteCloudHistory();
    // Waits until the service has the request, so the new item is certainly added during the
    // deletion and not before it.
    QTRY_COMPARE(m.service.requests("sync").size(), 1);
    const VideoCloudItem saved = makeItem(7);
    account->enqueue(saved, std::nullopt);
    awaitDone(deleting);
    QCOMPARE(account->message(), AccountTexts::deleted);
    QCOMPARE(account->partition().pending, QList{saved});
    QCOMPARE(m.readState().partitions.value(m.ana.id).pending, QList{saved});
}

// One call with three uses, told apart by its arguments: false and no device lists the devices, a
// device id signs that one out, and true signs out all but this one. The list is fetched with GET,
// the changes are sent with POST, and all three return the devices.
void CloudSignOutTest::loginActivity()
{
    // Signed out: refused before any request.
    {
        auto account = m.makeAccount();
        awaitDone(account->start(false));
        const auto refused = awaitResult(account->loginActivity(false, std::nullopt));
        QVERIFY(!refused.ok());
        QVERIFY(refused.error().is(VideoCloudError::Kind::Unauthorized));
        QVERIFY(m.service.requests().isEmpty());
    }
    auto account = m.startSignedIn({}, {}, false);
    // Two more sessions for Ana beside the account's own make the 3 expected below. Bea's is there
    // to show that another user's devices are not listed.
    m.service.issueToken(m.ana.id);
    m.service.issueToken(m.ana.id);
    m.service.issueToken(m.bea.id);
    const QString messageBefore = account->message();

    const auto listed = awaitResult(account->loginActivity(false, std::nullopt));
    QVERIFY(listed.ok());
    QCOMPARE(listed.value().size(), 3);
    QCOMPARE(std::count_if(listed.value().cbegin(), listed.value().cend(), [](const auto &d) { return d.current; }), 1);
    QCOMPARE(m.service.requests("activity").last().method, QStringLiteral("GET"));

    // One device signed out.
    const auto other = std::find_if(listed.value().cbegin(), listed.value().cend(), [](const auto &d) { return !d.current; });
    const auto one = awaitResult(account->loginActivity(false, other->id));
    QVERIFY(one.ok());
    QCOMPARE(m.service.requests("activity").last().method, QStringLiteral("POST"));
    QCOMPARE(m.service.requests("activity").last().params.value("device"), other->id);
    int inactive = 0;
    // Exactly the named device turns inactive. It is still in the list, so the loop counts
    // inactive entries instead of looking for a missing one.
    for (const VideoLoginDevice &device : one.value()) {
        QCOMPARE(device.active, device.id != other->id);
        inactive += device.active == false;
    }
    QCOMPARE(inactive, 1);

    // Every other device signed out; this one stays.
    const auto others = awaitResult(account->loginActivity(true, std::nullopt));
    QVERIFY(others.ok());
    QCOMPARE(m.service.requests("activity").last().method, QStringLiteral("POST"));
    // No device is named in the request, and afterwards a device is active exactly when it is the
    // current one.
    QVERIFY(!m.service.requests("activity").last().params.contains("device"));
    for (const VideoLoginDevice &device : others.value())
        QCOMPARE(device.active, device.current);
    // Results and errors go to the caller through the future; the account's own message and user
    // are not touched.
    QCOMPARE(account->message(), messageBefore);
    QCOMPARE(account->user(), m.user(m.ana));
}

// The 9 MiB reply is well-formed JSON, so its size is the sole reason to refuse it. It is reported
// as a decoding error, and the "user":null inside it does not sign the user out.
void CloudSignOutTest::accountRequestReplyIsCapped()
{
    auto account = m.startSignedIn({}, {}, false);
    QByteArray huge = R"({"user":null,"padding":")" + QByteArray(9 * 1024 * 1024, 'x') + R"("})";
    m.service.answerNext("profile", 200, huge);
    const auto result = awaitResult(account->accountRequest("profile", std::nullopt, std::nullopt));
    QVERIFY(!result.ok());
    QVERIFY(result.error().is(VideoCloudError::Kind::Decoding));
    QCOMPARE(account->user(), m.user(m.ana));
}

// The whole exchange is bounded, not only the time without data.
void CloudSignOutTest::accountRequestHasAWholeExchangeLimit()
{
    auto account = m.startSignedIn({}, {}, false);
    account->requestLimits.transfer = 400ms;
    m.service.delayNext("profile", 2s); // then a good answer, had the request waited for it
    const auto result = awaitResult(account->accountRequest("profile", std::nullopt, std::nullopt));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().description(), VideoCloudError::timedOut().description());
}

QTEST_MAIN(CloudSignOutTest)
#include "tst_cloud_sign_out.moc"
