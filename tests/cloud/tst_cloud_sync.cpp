/*
 * Drives whole sync runs of an account against the test service: queued items go up in batches,
 * the cloud's items come back page by page, and the support-ticket exchange follows. A test stores
 * a signed-in state with a queue, scripts the service's answers, makes the account and only then
 * starts the run, since the account works from what was stored before. The results are checked in
 * the captured requests, in the account's partition in memory, and in the state file on disk. The
 * failure cases also check which of these a broken run must leave untouched.
 */
#include "AccountTestSupport.h"

#include <QTcpServer>

using namespace std::chrono_literals;

class CloudSyncTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m.setUp()); }
    // Makes no account here, unlike a fixture with one fixed start: each test stores its own queue
    // first and then makes the account from it.
    void init() { m.reset(); }

    void emptyQueueRefreshesTheMirror();
    void uploadsInBatchesOfTwentyFive();
    void refusedBatchEndsTheUploads();
    void acceptedIdsAreMatchedWithoutCase();
    void itemsQueuedDuringARequestStay();
    void cursorChains_data();
    void cursorChains();
    void replyForAnotherAccount();
    void pageForAnotherAccountEndsTheSession();
    void secondFactorRequired();
    void expiredSessionSignsOut();
    void networkFailureKeepsTheQueue();
    void writeFailureAfterUpload();
    void lateResultsAreDropped_data();
    void lateResultsAreDropped();

private:
    AccountFixture m;
};

// An empty queue still sends one request without items, because its answer brings the cloud's
// list. Item 2 has the later date and is expected first.
void CloudSyncTest::emptyQueueRefreshesTheMirror()
{
    const QList<VideoCloudItem> cloud = {makeItem(1, "2026-03-01T08:00:00Z"), makeItem(2, "2026-03-04T08:00:00Z")};
    for (const VideoCloudItem &item : cloud)
        m.service.addHistory(m.ana.id, item.toJson());
    m.storeSignedIn();
    auto account = m.makeAccount();

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] { account->start(true); });
    const QList<AccountRequest> history = AccountFixture::historyRequests(requests);
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].json().value("items").toArray().size(), 0);
    QVERIFY(history[0].query.isEmpty());
    QCOMPARE(AccountFixture::supportRequests(requests).size(), 1);
    QCOMPARE(account->message(), AccountTexts::upToDate);
    QCOMPARE(account->partition().items, (QList{cloud[1], cloud[0]}));
    QCOMPARE(account->partition().totalCount, 2);
    QCOMPARE(account->partition().totalBytes, cloud[0].bytes + cloud[1].bytes);
    QVERIFY(account->partition().lastSync.has_value());
    // The state file must hold the same partition as the memory, including the time of the sync.
    QCOMPARE(m.readState().partitions.value(m.ana.id), account->partition());
    QVERIFY(!account->syncing());
}

// One run uploads at most four batches of 25, so 100 of 130 items go up and 30 wait for a later
// run. That is why the message says queued although nothing failed.
void CloudSyncTest::uploadsInBatchesOfTwentyFive()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(130);
    m.storeSignedIn(partition);
    auto account = m.makeAccount();

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] { account->start(true); });
    const QList<AccountRequest> history = AccountFixture::historyRequests(requests);
    QCOMPARE(history.size(), 6); // four uploads; with 75 and then 100 items in the cloud a page follows
    QStringList uploaded;
    QList<int> sizes;
    for (const AccountRequest &request : history) {
        // A page request carries "before" and an upload does not; this is what separates the two
        // among the six requests.
        if (!request.params.contains("before")) {
            sizes << AccountFixture::uploadedIDs(request).size();
            uploaded += AccountFixture::uploadedIDs(request);
        }
    }
    QCOMPARE(sizes, (QList<int>{25, 25, 25, 25}));
    QStringList expected;
    for (int i = 0; i < 100; ++i)
        expected << idText(partition.pending[i].id);
    // The batches are taken from the front of the queue without gaps or repeats, so together they
    // equal its first 100 ids in order.
    QCOMPARE(uploaded, expected);
    QCOMPARE(account->partition().pending, partition.pending.mid(100));
    QCOMPARE(account->partition().totalCount, 100);
    QCOMPARE(account->partition().items.size(), 100);
    QCOMPARE(account->message(), AccountTexts::queued);
    QCOMPARE(AccountFixture::supportRequests(requests).size(), 1);
    QCOMPARE(m.readState().partitions.value(m.ana.id).pending, partition.pending.mid(100));
}

// A round in which nothing was accepted is the last. Otherwise the same three items would be sent
// again in the next round with the same result.
void CloudSyncTest::refusedBatchEndsTheUploads()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(3);
    for (const VideoCloudItem &item : partition.pending)
        m.service.refuse(idText(item.id));
    m.storeSignedIn(partition);
    auto account = m.makeAccount();

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] { account->start(true); });
    QCOMPARE(AccountFixture::historyRequests(requests).size(), 1);
    QCOMPARE(account->partition().pending, partition.pending);
    QCOMPARE(account->message(), AccountTexts::queued);
    // The support-ticket exchange still runs after a round that uploaded nothing.
    QCOMPARE(AccountFixture::supportRequests(requests).size(), 1);
}

void CloudSyncTest::acceptedIdsAreMatchedWithoutCase()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(3);
    // The scripted answer below serves only the first request. The second is answered by the
    // service itself, so these refusals keep the two other items in the queue for the final check.
    m.service.refuse(idText(partition.pending[1].id));
    m.service.refuse(idText(partition.pending[2].id));
    // The service names the first item in upper case, an item that was not sent, and something else.
    const QStringList accepted = {idText(partition.pending[0].id).toUpper(), idText(QUuid::createUuid()),
                                  QStringLiteral("not an id")};
    m.service.answerNext("sync:history", 200, AccountFixture::syncReply(m.user(m.ana), {}, accepted));
    m.storeSignedIn(partition);
    auto account = m.makeAccount();

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] { account->start(true); });
    // Something was accepted, so a second round went up; the service took none of it.
    const QList<AccountRequest> history = AccountFixture::historyRequests(requests);
    QCOMPARE(history.size(), 2);
    QCOMPARE(AccountFixture::uploadedIDs(history[1]),
             (QStringList{idText(partition.pending[1].id), idText(partition.pending[2].id)}));
    // Only the first item has left the queue; the unknown id and the text that is no id removed
    // nothing.
    QCOMPARE(account->partition().pending, partition.pending.mid(1));
}

void CloudSyncTest::itemsQueuedDuringARequestStay()
{
    auto account = m.startSignedIn({}, {}, true);
    const VideoCloudItem first = makeItem(1);
    const VideoCloudItem late = makeItem(2);
    // Refused so that it is still in the queue at the end, where its survival can be checked.
    m.service.refuse(idText(late.id));
    m.service.delayNext("sync:history", 800ms);

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] {
        account->enqueue(first, std::nullopt);
        // Once the request is at the service its batch is fixed, so the second item cannot be part
        // of it. The delay of 800 ms leaves time to queue that item before the answer.
        QVERIFY(QTest::qWaitFor([&] { return !m.service.requests("sync").isEmpty(); }));
        account->enqueue(late, std::nullopt); // a sync is in flight: queued and saved, no second run
    });
    const QList<AccountRequest> history = AccountFixture::historyRequests(requests);
    QCOMPARE(history.size(), 2);
    QCOMPARE(AccountFixture::uploadedIDs(history[0]), QStringList{idText(first.id)});
    QCOMPARE(AccountFixture::uploadedIDs(history[1]), QStringList{idText(late.id)});
    // The answer removes the accepted item from the queue as it is now, not as it was when the
    // request left; writing back the old queue would lose the late item. Since something was
    // accepted, a second round also tried that item.
    QCOMPARE(account->partition().pending, QList{late});
    QCOMPARE(m.readState().partitions.value(m.ana.id).pending, QList{late});
}

void CloudSyncTest::cursorChains_data()
{
    QTest::addColumn<bool>("repeating");
    // Counts only the requests after the first, so the total checked below is one more.
    QTest::addColumn<int>("pageRequests");
    QTest::addColumn<int>("items");

    QTest::newRow("a cursor that repeats") << true << 1 << 2;
    QTest::newRow("more than 50 distinct cursors") << false << 50 << 51;
}

void CloudSyncTest::cursorChains()
{
    QFETCH(bool, repeating);
    QFETCH(int, pageRequests);
    QFETCH(int, items);

    if (repeating) {
        // The same answer is given twice: once to the first request and once to the page asked for
        // with "again". The item therefore appears twice in the list, which shows that pages are
        // appended without looking for duplicates.
        const QByteArray page = AccountFixture::syncReply(m.user(m.ana), {makeItem(1)}, {}, QStringLiteral("again"));
        m.service.answerNext("sync:history", 200, page, "application/json", 2);
    } else {
        // The first answer brings one item and 50 pages bring one each, so 51 of the 60 items
        // arrive and the paging limit leaves out the other nine.
        m.service.setPageSize(1);
        for (const VideoCloudItem &item : makeItems(60))
            m.service.addHistory(m.ana.id, item.toJson());
    }
    m.storeSignedIn();
    auto account = m.makeAccount();

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] { account->start(true); });
    const QList<AccountRequest> history = AccountFixture::historyRequests(requests);
    QCOMPARE(history.size(), 1 + pageRequests);
    for (const AccountRequest &page : history.mid(1)) {
        QVERIFY(page.params.contains("before"));
        QCOMPARE(page.json().value("items").toArray().size(), 0);
    }
    if (repeating)
        QCOMPARE(history[1].params.value("before"), QStringLiteral("again"));
    // Paging stops quietly: what came so far is kept and the run ends as usual.
    QCOMPARE(account->partition().items.size(), items);
    QCOMPARE(account->message(), AccountTexts::upToDate);
    QCOMPARE(AccountFixture::supportRequests(requests).size(), 1);
}

// An upload answer that names another account stops the run before anything is used. The accepted
// id is one of Ana's, yet her queue keeps it, the state file stays the same byte for byte, and no
// support exchange follows.
void CloudSyncTest::replyForAnotherAccount()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    m.service.answerNext("sync:history", 200,
                         AccountFixture::syncReply(m.user(m.bea), makeItems(3, 10), {idText(partition.pending[0].id)}));
    m.storeSignedIn(partition);
    auto account = m.makeAccount();
    const QByteArray stateBefore = fileBytes(m.stateFile());

    const QList<AccountRequest> requests = m.requestsOfRun(*account, [&] { account->start(true); });
    QCOMPARE(account->message(), AccountTexts::unavailable + QStringLiteral("Account mismatch. Sign out and try again."));
    QCOMPARE(account->partition(), partition);
    QCOMPARE(account->user(), std::optional(m.user(m.ana)));
    QCOMPARE(fileBytes(m.stateFile()), stateBefore);
    QCOMPARE(AccountFixture::supportRequests(requests).size(), 0);
    QVERIFY(QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
}

// The first answer is for Ana and accepts her item, but the page after it is for Bea. Unlike a
// mismatch in the upload answer, this signs the account out.
void CloudSyncTest::pageForAnotherAccountEndsTheSession()
{
    const VideoCloudItem item = makeItem(1);
    m.service.answerNext("sync:history", 200,
                         AccountFixture::syncReply(m.user(m.ana), {makeItem(5)}, {idText(item.id)}, QStringLiteral("p")));
    m.service.answerNext("sync:history", 200, AccountFixture::syncReply(m.user(m.bea), {makeItem(6)}, {}));
    VideoCloudPartition partition;
    partition.pending = {item};
    m.storeSignedIn(partition);
    // Set beforehand so that the check at the end proves its removal and not just its absence.
    m.store->setValue(activeOwnerKey, m.ana.id);
    auto account = m.makeAccount();
    const QByteArray stateBefore = fileBytes(m.stateFile());

    m.requestsOfRun(*account, [&] { account->start(true); });
    QCOMPARE(account->message(), AccountTexts::expired);
    QVERIFY(!account->user());
    QCOMPARE(account->partition(), VideoCloudPartition());
    QVERIFY(!QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
    QVERIFY(!m.store->contains(activeOwnerKey));
    // The stored queue is as it was before the run, ready for the next sign-in of this account.
    QCOMPARE(fileBytes(m.stateFile()), stateBefore);
}

// The demand for a second factor ends the run but keeps the user and the queue. It is scripted for
// one request, so the second run succeeds and empties the queue.
void CloudSyncTest::secondFactorRequired()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    m.service.failNext("sync:history", Trouble::MFARequired);
    m.storeSignedIn(partition);
    auto account = m.makeAccount();

    m.requestsOfRun(*account, [&] { account->start(true); });
    QVERIFY(account->needsSecurityVerification());
    QCOMPARE(account->message(), AccountTexts::secondFactor);
    QCOMPARE(account->partition(), partition);
    QCOMPARE(account->user(), std::optional(m.user(m.ana)));
    QVERIFY(!account->syncing());

    // The next trigger tries again; a run never clears the flag itself.
    const QList<AccountRequest> again = m.requestsOfRun(*account, [&] { account->scheduleSync(); });
    QCOMPARE(AccountFixture::historyRequests(again).size(), 1);
    QVERIFY(account->partition().pending.isEmpty());
    QVERIFY(account->needsSecurityVerification());
}

// A revoked session signs the account out and clears it in memory, but the queues in the state
// file stay, both Ana's and Bea's.
void CloudSyncTest::expiredSessionSignsOut()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    VideoCloudPartition beas;
    beas.pending = makeItems(1, 10);
    const QString token = m.storeSignedIn(partition, {{m.bea.id, beas}});
    m.service.revokeToken(token);
    auto account = m.makeAccount();
    const QByteArray stateBefore = fileBytes(m.stateFile());

    m.requestsOfRun(*account, [&] { account->start(true); });
    QCOMPARE(account->message(), AccountTexts::expired);
    QVERIFY(!account->user());
    QCOMPARE(account->partition(), VideoCloudPartition());
    QVERIFY(!QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
    QVERIFY(!m.store->contains(activeOwnerKey));
    QCOMPARE(fileBytes(m.stateFile()), stateBefore);

    // Signed out: no trigger starts a run, and a download Ana still owns joins her stored queue.
    m.service.clearRequests();
    account->scheduleSync();
    QVERIFY(!account->syncing());
    const VideoCloudItem later = makeItem(20);
    // No user is signed in, so the given owner decides: the item is appended to Ana's stored
    // partition, and Bea's is left as it was.
    account->enqueue(later, m.ana.id);
    const VideoCloudDiskState after = m.readState();
    QCOMPARE(after.partitions.value(m.ana.id).pending, partition.pending + QList{later});
    QCOMPARE(after.partitions.value(m.bea.id), beas);
    QVERIFY(!after.user);
    // A request started by mistake would reach the service only once the event loop runs, so it
    // gets a moment to show up.
    QTest::qWait(50);
    QVERIFY(m.service.requests().isEmpty());
}

void CloudSyncTest::networkFailureKeepsTheQueue()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    auto account = m.startSignedIn(partition, {}, false);

    // Nothing listens on this port any more.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. After closing it,
    // connections to that port are refused at once instead of running into a timeout.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    qputenv("TAVRIN_ACCOUNT_SERVICE_ORIGIN", QByteArray("https://127.0.0.1:") + QByteArray::number(port));
    // Made after the variable was changed, so that its run goes to the closed port.
    auto restarted = m.makeAccount();
    m.requestsOfRun(*restarted, [&] { restarted->start(true); });
    // The environment belongs to the whole process, so the service's address is put back for later
    // tests. This comes before the checks because a failed check returns from the function at
    // once.
    m.service.useInThisProcess();

    QVERIFY2(restarted->message().startsWith(AccountTexts::unavailable), qPrintable(restarted->message()));
    QVERIFY(restarted->message().size() > AccountTexts::unavailable.size());
    QCOMPARE(restarted->partition(), partition);
    QVERIFY(restarted->user());
    QCOMPARE(m.readState().partitions.value(m.ana.id), partition);
}

// The upload succeeds but the state cannot be saved. In memory the accepted items still leave the
// queue, since they are in the cloud, and the message names the folder that could not be written.
void CloudSyncTest::writeFailureAfterUpload()
{
    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    m.storeSignedIn(partition);
    m.service.delayNext("sync:history", 800ms);
    auto account = m.makeAccount();
    const QString folder = QFileInfo(m.stateFile()).path();

    m.requestsOfRun(*account, [&] {
        account->start(true);
        QVERIFY(QTest::qWaitFor([&] { return !m.service.requests("sync").isEmpty(); }));
        // The folder has to go first, as a file cannot take the place of an existing directory.
        // With a file under that name the folder cannot be created again, so the save fails, and
        // it happens while the upload's answer is held back.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(AppPaths::writeFileAtomically(folder, "in the way"));
    });
    QVERIFY2(account->message().startsWith(AccountTexts::unavailable), qPrintable(account->message()));
    QVERIFY(account->message().contains(folder));
    QVERIFY(account->partition().pending.isEmpty());
    QCOMPARE(account->partition().items.size(), 2);

    // The next successful write stores the shorter queue.
    QVERIFY(QFile::remove(folder));
    account->enqueue(makeItem(9), m.bea.id); // no partition for Bea: nothing written
    // Shows that the failed save was not made up for in the meantime, so the shorter queue read
    // below comes from the run that follows.
    QVERIFY(!QFileInfo::exists(m.stateFile()));
    m.requestsOfRun(*account, [&] { account->scheduleSync(); });
    QVERIFY(m.readState().partitions.value(m.ana.id).pending.isEmpty());
    QCOMPARE(account->message(), AccountTexts::upToDate);
}

void CloudSyncTest::lateResultsAreDropped_data()
{
    QTest::addColumn<QString>("trouble"); // none, second factor
    QTest::addColumn<QString>("meanwhile"); // another sign-in, sign-out

    QTest::newRow("reply after another sign-in began") << "none" << "sign-in";
    QTest::newRow("second factor after another sign-in began") << "second factor" << "sign-in";
    QTest::newRow("reply after sign-out") << "none" << "sign-out";
    QTest::newRow("second factor after sign-out") << "second factor" << "sign-out";
}

// An answer that arrives after the account moved on must change neither its partition nor its
// message. The rows combine a normal answer and a second-factor demand with a new sign-in and a
// sign-out.
void CloudSyncTest::lateResultsAreDropped()
{
    QFETCH(QString, trouble);
    QFETCH(QString, meanwhile);

    VideoCloudPartition partition;
    partition.pending = makeItems(2);
    auto account = m.startSignedIn(partition, {}, false);
    account.reset();
    m.service.delayNext("sync:history", 500ms);
    if (trouble == QLatin1String("second factor"))
        m.service.failNext("sync:history", Trouble::MFARequired);
    account = m.makeAccount();
    awaitDone(account->start(true));
    // Starting returns while its first run is still going on, which leaves room to act before the
    // held answer arrives.
    QVERIFY(account->syncing());
    QVERIFY(QTest::qWaitFor([&] { return !m.service.requests("sync").isEmpty(); }));
    const std::optional<VideoCloudUser> userBefore = account->user();
    const bool signIn = meanwhile == QLatin1String("sign-in");
    const bool secondFactor = trouble == QLatin1String("second factor");
    // Another sign-in: a browser return link whose code exchange is held, then refused.
    const QString refused = QStringLiteral("Sign-in was cancelled.");
    if (signIn) {
        // The sign-in is held for 1500 ms and the sync answer for only 500 ms, so the sync answer
        // arrives while the sign-in is still open.
        m.service.delayNext("auth", 1500ms);
        m.service.answerNext("auth", 400, QJsonDocument(QJsonObject{{"error", refused}}).toJson());
        const auto page = account->prepareBrowserSignIn(std::nullopt);
        QVERIFY(page);
        // The state value is taken from the sign-in page just prepared, so that the link belongs
        // to this attempt.
        QVERIFY(account->handleCallback(
            QStringLiteral("tavrin://auth?state=%1&code=%2").arg(QUrlQuery(*page).queryItemValue("state"), QString(64, u'c'))));
    } else {
        awaitDone(account->signOut());
    }
    // Taken after the sign-in began or the sign-out finished, so any later difference could come
    // only from the late answer.
    const VideoCloudPartition partitionBefore = account->partition();

    // The answer arrives and is dropped; the run gives the flag back, so later syncs can start.
    if (signIn)
        QVERIFY(QTest::qWaitFor([&] { return !account->syncing() && !account->working(); }, 10000));
    else
        QTest::qWait(2000); // sign-out cleared the flag already; give the held answer time to arrive
    AccountFixture::settle(*account);
    QCOMPARE(account->partition(), partitionBefore);
    QCOMPARE(account->message(), signIn ? refused : AccountTexts::signedOut);
    // A refused sign-in leaves Ana signed in as before, whereas after the sign-out there is no
    // user.
    QCOMPARE(account->user(), signIn ? userBefore : std::nullopt);
    // A second-factor demand marks the account it was made for while that account is still here.
    QCOMPARE(account->needsSecurityVerification(), secondFactor && signIn);
    // A run whose answer was dropped ends there and does not go on to the support exchange.
    QCOMPARE(AccountFixture::supportRequests(m.service.requests()).size(), 0);
    if (signIn) {
        // The queue was kept when the answer was dropped, so the next run sends it again and one
        // request empties it.
        const QList<AccountRequest> next = m.requestsOfRun(*account, [&] { account->scheduleSync(); });
        QCOMPARE(AccountFixture::historyRequests(next).size(), 1);
        QVERIFY(account->partition().pending.isEmpty());
    }
}

// QTEST_MAIN creates the application object before the tests run; the waits above need its event
// loop to deliver network answers and timers.
QTEST_MAIN(CloudSyncTest)
#include "tst_cloud_sync.moc"
