/*
 * Runs VideoCloudAccount through start-up, queueing, totals, state file writes and account
 * requests, using the service, vault, settings store and file paths of one AccountFixture. The
 * fixture is set up once and reset before each test and each data row, so rows do not build on one
 * another. Most tests first prepare stored state or a signed-in account, then call the account and
 * compare three views of the result: what it holds in memory, what is on disk, and which requests
 * reached the service. Changed inode numbers stand for "the state file was written", and settle is
 * called before checks that depend on a sync run having ended.
 */
#include "AccountTestSupport.h"

#include <QDirIterator>

namespace {

// A vault whose load waits until the test answers it, and which counts its loads.
class GateVault : public VideoCloudTokenVault
{
public:
    // Each call makes a new promise and hands out its unfinished future, so whoever waits for the
    // load stays waiting until answer is called. A second load would replace the promise and leave
    // the first future without an answer, which is why the test also checks the count.
    QFuture<VideoCloudResult<std::optional<QString>>> load() override
    {
        ++loads;
        pending = std::make_shared<QPromise<VideoCloudResult<std::optional<QString>>>>();
        // Futures report their state from the promise, so it is marked as started before anyone
        // sees the future.
        pending->start();
        return pending->future();
    }
    // Saving and removing succeed at once and store nothing; only loading is held back.
    QFuture<VideoCloudResult<void>> save(const QString &) override { return QtFuture::makeReadyFuture(VideoCloudResult<void>()); }
    QFuture<VideoCloudResult<void>> remove() override { return QtFuture::makeReadyFuture(VideoCloudResult<void>()); }

    // Needs a load to have been made, because pending is null until then.
    void answer(const std::optional<QString> &token)
    {
        pending->addResult(token);
        // Adding the result does not end the future by itself; without finish, the waiting start
        // call would never complete.
        pending->finish();
    }

    int loads = 0;
    std::shared_ptr<QPromise<VideoCloudResult<std::optional<QString>>>> pending;
};

// Returns full paths of files and folders at every depth, in the order the file system gives them,
// so a caller that compares exact lists has to sort first.
QStringList entriesUnder(const QString &folder)
{
    QStringList entries;
    // Hidden entries are included so that a temporary file left behind under a dot name would be
    // counted too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    return entries;
}

} // namespace

// The tests share one fixture object and have no other members, so whatever a test needs to find
// must be put there after init has run.
class CloudAccountTest : public QObject
{
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip the test functions, so none runs against a half-built
    // fixture.
    void initTestCase() { QVERIFY(m.setUp()); }
    // Qt Test calls this before every data row as well, not just once for each test function.
    void init() { m.reset(); }

    void defaultsTouchNothingUntilStarted();
    void startActsOnce();
    void restore_data();
    void restore();
    void enqueue_data();
    void enqueue();
    void enqueueWriteFailure();
    void totalsAndHistory();
    void stateFileIsPrivateAndReplacedWhole();
    void callbackLinksAreRefused();
    void accountRequestMethods_data();
    void accountRequestMethods();
    void accountRequestReplies_data();
    void accountRequestReplies();
    void accountRequestWithoutOrAfterSession();

private:
    AccountFixture m;
};

// Checks that building an account has no effect on disk, network or user until start is called,
// and that a start with nothing stored still writes no state file.
void CloudAccountTest::defaultsTouchNothingUntilStarted()
{
    QCOMPARE(VideoCloudAccount::defaultStateFile(),
             m.environment().path(".local/share/Tavrin Video Downloader/Cloud History/state-v1.json"));
    // An owner left over from an earlier session; start has to remove it because nobody is signed
    // in.
    m.store->setValue(activeOwnerKey, QStringLiteral("someone"));
    m.vault.reset();
    VideoCloudAccount account(VideoCloudAccount::defaultStateFile(), nullptr, nullptr, m.store.get());
    // Runs the event loop for a moment, so that work queued by the constructor would show up in
    // the checks below.
    QTest::qWait(50);
    QVERIFY(!QFileInfo::exists(AppPaths::applicationSupportDirectory()));
    QVERIFY(m.service.requests().isEmpty());
    QVERIFY(!account.user());

    // Nothing stored: signed out without a message, the stale owner gone, nothing sent.
    awaitDone(account.start(true));
    AccountFixture::settle(account);
    QVERIFY(!account.user());
    QCOMPARE(account.message(), QString());
    QVERIFY(!m.store->contains(activeOwnerKey));
    QVERIFY(m.service.requests().isEmpty());
    // Finding nothing to restore is no reason to write: the file appears only once there is
    // something to keep.
    QVERIFY(!QFileInfo::exists(m.stateFile()));
}

// Holds the first start at the vault load and calls start again during and after it. The later
// calls must finish at once, load nothing, and leave the first call's choices in force.
void CloudAccountTest::startActsOnce()
{
    VideoCloudDiskState state;
    state.user = m.user(m.ana);
    // Ana gets an empty partition, so the restore has a known account to open but no queue to
    // upload.
    state.partitions.insert(m.ana.id, {});
    m.writeState(state);
    const QString token = m.service.issueToken(m.ana.id);
    auto vault = std::make_shared<GateVault>();
    VideoCloudAccount account(m.stateFile(), vault, nullptr, m.store.get());

    QFuture<void> first = account.start(true);
    QVERIFY(account.restoring());
    // The load may be reached only after the event loop has run, so the count is awaited rather
    // than checked directly.
    QVERIFY(QTest::qWaitFor([&] { return vault->loads == 1; }));
    // Passes false where the first call passed true; the syncing check further down shows that
    // this later value did not replace the first one.
    QFuture<void> second = account.start(false);
    QVERIFY(second.isFinished());
    // The second future is finished while the first is not, so the repeated call does not share
    // the first one's wait.
    QVERIFY(!first.isFinished());
    QVERIFY(account.restoring());

    vault->answer(token);
    awaitDone(first);
    QVERIFY(!account.restoring());
    QCOMPARE(account.user(), std::optional(m.user(m.ana)));
    // The same user has to be readable through the property system, as a map, and not only through
    // the C++ getter.
    QCOMPARE(account.property("user").toMap().value("name").toString(), m.ana.name);
    // The first call's automatic sync holds: the restore asked for a sync run.
    QVERIFY(account.syncing());
    AccountFixture::settle(account);
    // A start after the restore has ended is equally without effect: the load count stays at 1 and
    // the single history request is the one from the first start.
    QVERIFY(account.start(true).isFinished());
    QCOMPARE(vault->loads, 1);
    QCOMPARE(AccountFixture::historyRequests(m.service.requests()).size(), 1);
}

// Each row combines a kind of state file with a kind of saved session. Signing in takes both a
// readable user and a readable session. An unreadable file or session gives the failure message,
// while a merely absent one is silent.
void CloudAccountTest::restore_data()
{
    QTest::addColumn<QString>("stateFile"); // none, user, corrupt, folder
    QTest::addColumn<bool>("session");       // a session saved in the vault
    QTest::addColumn<bool>("brokenSession"); // the vault holds bytes it cannot open
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("partitionsKept"); // the stored partitions survive the next write

    // Nothing is kept here because nothing was stored, so Bea has no partition for the later
    // download to go to.
    QTest::newRow("no files") << "none" << false << false << false << QString() << false;
    QTest::newRow("user without session") << "user" << false << false << false << QString() << true;
    QTest::newRow("user with session") << "user" << true << false << true << QString() << true;
    // The session is good in this row and the next, yet it does not sign anyone in, because the
    // user would have to come from the state file.
    QTest::newRow("corrupt file") << "corrupt" << true << false << false << AccountTexts::restoreFailed << false;
    QTest::newRow("state file is a folder") << "folder" << true << false << false << AccountTexts::restoreFailed << false;
    // Only the session is unreadable, so the partitions read from the good state file have to
    // survive.
    QTest::newRow("vault fails") << "user" << false << true << false << AccountTexts::restoreFailed << true;
}

// Builds the stored state for the row, starts an account on it, and checks user, message, owner
// key and requests. It then makes one more write to find out whether the partitions read at
// start-up are still held, since a signed-out account does not show them.
void CloudAccountTest::restore()
{
    QFETCH(QString, stateFile);
    QFETCH(bool, session);
    QFETCH(bool, brokenSession);
    QFETCH(bool, signedIn);
    QFETCH(QString, message);
    QFETCH(bool, partitionsKept);

    VideoCloudPartition anaPartition;
    anaPartition.pending = makeItems(2, 1);
    anaPartition.items = makeItems(1, 10);
    anaPartition.totalCount = 1;
    anaPartition.totalBytes = 10000;
    anaPartition.lastSync = QStringLiteral("2026-03-01T09:00:00.000Z");
    VideoCloudPartition beaPartition;
    beaPartition.pending = makeItems(1, 20);
    m.service.refuse(idText(anaPartition.pending[0].id)); // keeps the restored queue as it was
    m.service.refuse(idText(anaPartition.pending[1].id));
    // The service holds the same history as Ana's stored mirror, so the sync after sign-in brings
    // back equal items and the comparison below stays exact.
    for (const VideoCloudItem &item : anaPartition.items)
        m.service.addHistory(m.ana.id, item.toJson());

    // Filled only in the corrupt row, where the bytes are compared again once the file has been
    // moved aside.
    QByteArray original;
    if (stateFile == QLatin1String("user")) {
        VideoCloudDiskState state;
        state.user = m.user(m.ana);
        state.partitions = {{m.ana.id, anaPartition}, {m.bea.id, beaPartition}};
        m.writeState(state);
    } else if (stateFile == QLatin1String("corrupt")) {
        // The inner array is closed by a brace, so this cannot be parsed as JSON although it
        // begins like a real state file.
        original = QByteArrayLiteral("{\"partitions\": {\"x\": {\"pending\": [}}");
        m.writeStateBytes(original);
    } else if (stateFile == QLatin1String("folder")) {
        // A folder at the file's own path exists but cannot be read as a file, which is a
        // different failure from bad contents.
        QVERIFY(QDir().mkpath(m.stateFile()));
    }
    if (session)
        m.saveSession(m.ana);
    if (brokenSession) {
        QVERIFY(AppPaths::writeFileAtomically(VideoCloudEncryptedSession::defaultFile(), QByteArray(64, 'x')));
    }
    // Each row starts with a wrong owner, so the check below proves that the key was replaced or
    // removed and not simply never set.
    m.store->setValue(activeOwnerKey, QStringLiteral("stale"));

    auto account = m.makeAccount();
    // From here on the list holds only requests made by starting the account.
    m.service.clearRequests();
    awaitDone(account->start(true));
    AccountFixture::settle(*account);
    const QList<AccountRequest> requests = m.service.requests();

    QCOMPARE(bool(account->user()), signedIn);
    // Signed in, the first sync run has ended with the refused queue still waiting.
    QCOMPARE(account->message(), signedIn ? AccountTexts::queued : message);
    // A missing key reads as an invalid QVariant, so in the signed-out rows the stale owner has to
    // be gone, not blank.
    QCOMPARE(m.store->value(activeOwnerKey), signedIn ? QVariant(m.ana.id) : QVariant());
    // The two refused uploads stay queued, but that must not set off another attempt: one run, one
    // request.
    QCOMPARE(AccountFixture::historyRequests(requests).size(), signedIn ? 1 : 0);
    if (signedIn) {
        QCOMPARE(account->partition().pending, anaPartition.pending);
        QCOMPARE(account->partition().items, anaPartition.items);
    } else {
        // A signed-out account shows an empty partition even when partitions for Ana and Bea were
        // read from the file.
        QCOMPARE(account->partition(), VideoCloudPartition());
    }

    if (stateFile == QLatin1String("corrupt") || stateFile == QLatin1String("folder")) {
        // The unreadable file was moved aside, never overwritten; the next write starts a new one.
        const QString aside = m.stateFile() + QStringLiteral(".corrupt");
        QVERIFY(QFileInfo::exists(aside));
        if (stateFile == QLatin1String("corrupt"))
            QCOMPARE(fileBytes(aside), original);
        // After the move the path may be free or hold a new file, but the folder must no longer be
        // in the way.
        QVERIFY(!QFileInfo::exists(m.stateFile()) || !QFileInfo(m.stateFile()).isDir());
        QVERIFY(account->persist().ok());
        // The fresh file has no partitions, so nothing was salvaged from the unreadable one.
        QCOMPARE(m.readState().partitions.size(), 0);
        // Compared a second time because the write in between could have touched the file moved
        // aside.
        if (stateFile == QLatin1String("corrupt"))
            QCOMPARE(fileBytes(aside), original);
        return;
    }

    // Queue one download for Bea: it is filed under her stored partition exactly when the partitions
    // read at start-up were kept, and the write keeps Ana's as well.
    const VideoCloudItem forBea = makeItem(30);
    // Bea is not the signed-in user in any row, so this shows the handling of stored partitions
    // without starting an upload.
    account->enqueue(forBea, m.bea.id);
    const VideoCloudDiskState after = m.readState();
    if (!partitionsKept) {
        // Only the row without files gets here. Bea is unknown, so the download is not filed and
        // no state file is created for it.
        QVERIFY(!QFileInfo::exists(m.stateFile()));
        return;
    }
    QCOMPARE(after.partitions.value(m.bea.id).pending, beaPartition.pending + QList{forBea});
    QCOMPARE(after.partitions.value(m.ana.id).pending, anaPartition.pending);
    QCOMPARE(after.partitions.value(m.ana.id).items, anaPartition.items);
    // Without a session the stored user is dropped at the next write, while that user's partition
    // stays.
    QCOMPARE(after.user, signedIn ? std::optional(m.user(m.ana)) : std::nullopt);
}

// A download goes to its owner's partition if that partition exists, and to the signed-in account
// if no owner is given. It is dropped when there is neither, or when the partition already has its
// id as pending or synced. A sync starts only when it was filed for the signed-in account.
void CloudAccountTest::enqueue_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("owner");      // "", "ana", "bea", "carl" (never signed in here)
    QTest::addColumn<QString>("duplicateOf"); // "", "own pending", "own synced", "bea synced"
    QTest::addColumn<QString>("filedUnder");  // "", "ana", "bea"
    QTest::addColumn<bool>("syncStarts");

    QTest::newRow("own download, no owner") << true << "" << "" << "ana" << true;
    QTest::newRow("own download, owner set") << true << "ana" << "" << "ana" << true;
    QTest::newRow("another account's download") << true << "bea" << "" << "bea" << false;
    QTest::newRow("owner never signed in here") << true << "carl" << "" << "" << false;
    QTest::newRow("no owner while signed out") << false << "" << "" << "" << false;
    // Ana is signed out but her partition is on disk, so the download waits there until she signs
    // in again.
    QTest::newRow("owner while signed out") << false << "ana" << "" << "ana" << false;
    QTest::newRow("already pending") << true << "" << "own pending" << "" << false;
    QTest::newRow("already synced") << true << "ana" << "own synced" << "" << false;
    QTest::newRow("already synced for bea") << true << "bea" << "bea synced" << "" << false;
}

// Starts with pending and synced items for both accounts, adds one download as the row says, and
// checks at once what was written. After settling, it checks what was sent. For a plain own
// download Ana's queue goes from item 1 to items 1 and 5, and back to item 1 once 5 is accepted.
void CloudAccountTest::enqueue()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, owner);
    QFETCH(QString, duplicateOf);
    QFETCH(QString, filedUnder);
    QFETCH(bool, syncStarts);

    VideoCloudPartition own;
    own.pending = {makeItem(1)};
    own.items = {makeItem(2)};
    own.totalCount = 1;
    own.totalBytes = own.items[0].bytes;
    VideoCloudPartition beas;
    beas.pending = {makeItem(3)};
    beas.items = {makeItem(4)};
    // Item 1 must still be queued when the test looks, so the service is told never to accept it.
    m.service.refuse(idText(own.pending[0].id));
    m.service.addHistory(m.ana.id, own.items[0].toJson());

    std::unique_ptr<VideoCloudAccount> account;
    if (signedIn) {
        // Bea's partition is handed over as an additional stored one, giving the signed-in case
        // the same two partitions as the signed-out case.
        account = m.startSignedIn(own, {{m.bea.id, beas}});
    } else {
        VideoCloudDiskState state;
        // No user and no session are stored, so start leaves the account signed out with both
        // partitions known.
        state.partitions = {{m.ana.id, own}, {m.bea.id, beas}};
        m.writeState(state);
        account = m.makeAccount();
        awaitDone(account->start(true));
    }
    const VideoCloudPartition before = account->partition();
    const QByteArray fileBefore = fileBytes(m.stateFile());
    // A write puts a new file in place of the old, so a different inode reveals it even when the
    // contents would be the same.
    const ino_t inodeBefore = inode(m.stateFile());

    VideoCloudItem item = makeItem(5);
    // Only the id is copied from the existing item; title, size and date stay those of item 5. The
    // duplicate must therefore be recognised by id alone.
    if (duplicateOf == QLatin1String("own pending"))
        item.id = own.pending[0].id;
    else if (duplicateOf == QLatin1String("own synced"))
        item.id = own.items[0].id;
    else if (duplicateOf == QLatin1String("bea synced"))
        item.id = beas.items[0].id;
    // Any other owner is passed on as it stands, so "carl" becomes an id that has no partition.
    const QString ownerID = owner == QLatin1String("ana") ? m.ana.id
                            : owner == QLatin1String("bea") ? m.bea.id
                            : owner;
    m.service.clearRequests();
    QSignalSpy syncing(account.get(), &VideoCloudAccount::syncingChanged);
    account->enqueue(item, owner.isEmpty() ? std::nullopt : std::optional(ownerID));

    // The item is on disk before enqueue returns; a sync starts only for the signed-in account's own.
    const VideoCloudDiskState after = m.readState();
    // The file is replaced exactly when the download was filed; a rejected one must not cause even
    // an identical write.
    QCOMPARE(inode(m.stateFile()) != inodeBefore, !filedUnder.isEmpty());
    QCOMPARE(account->syncing(), syncStarts);
    // The refused item still waits, so a signed-in account goes on saying that items are queued.
    // Signed out, there is no message even when the download was filed.
    QCOMPARE(account->message(), signedIn ? AccountTexts::queued : QString());
    if (filedUnder.isEmpty()) {
        QCOMPARE(fileBytes(m.stateFile()), fileBefore);
        QCOMPARE(account->partition(), before);
    } else if (filedUnder == QLatin1String("ana") && signedIn) {
        QCOMPARE(account->partition().pending, before.pending + QList{item});
        QCOMPARE(after.partitions.value(m.ana.id).pending, before.pending + QList{item});
        // Writing Ana's change must leave Bea's partition as it was, totals and mirror included.
        QCOMPARE(after.partitions.value(m.bea.id), beas);
    } else {
        const QString id = filedUnder == QLatin1String("ana") ? m.ana.id : m.bea.id;
        const VideoCloudPartition stored = id == m.ana.id ? own : beas;
        QCOMPARE(after.partitions.value(id).pending, stored.pending + QList{item});
        // The account on view does not change when the download belongs to somebody else, or when
        // nobody is signed in.
        QCOMPARE(account->partition(), before);
        // Filing adds to an existing partition and never makes a third one.
        QCOMPARE(after.partitions.size(), 2);
    }
    AccountFixture::settle(*account);
    // Checked after settling, so a sync that started late would be caught as well.
    QCOMPARE(AccountFixture::historyRequests(m.service.requests()).isEmpty(), !syncStarts);
    if (syncStarts) {
        // Uploaded and accepted: only the refused item is still queued.
        QCOMPARE(account->partition().pending, own.pending);
        QVERIFY(m.readState().partitions.value(m.ana.id).items.contains(item));
    }
}

// When the state file cannot be written, the download has to stay in memory with a message, and no
// upload may begin. The next successful write then has to catch up on it.
void CloudAccountTest::enqueueWriteFailure()
{
    auto account = m.startSignedIn();
    // Something that is not a folder stands where the state file's folder belongs.
    const QString folder = QFileInfo(m.stateFile()).path();
    QVERIFY(QDir(folder).removeRecursively());
    // A plain file with the folder's name keeps the folder from being created, so every write of
    // the state file fails.
    QVERIFY(AppPaths::writeFileAtomically(folder, "in the way"));

    const VideoCloudItem first = makeItem(1);
    QSignalSpy syncing(account.get(), &VideoCloudAccount::syncingChanged);
    account->enqueue(first, std::nullopt);
    QCOMPARE(account->message(), AccountTexts::saveFailed);
    QCOMPARE(account->partition().pending, QList{first});
    QCOMPARE(syncing.count(), 0);
    // The account must not clear the obstacle by deleting what it did not create.
    QCOMPARE(fileBytes(folder), QByteArray("in the way"));

    // Once the folder can be made again, the next write carries both items.
    QVERIFY(QFile::remove(folder));
    // Both items are refused by the service, so an upload cannot take either of them out of the
    // queue.
    m.service.refuse(idText(first.id));
    const VideoCloudItem second = makeItem(2);
    m.service.refuse(idText(second.id));
    account->enqueue(second, std::nullopt);
    QCOMPARE(m.readState().partitions.value(m.ana.id).pending, (QList{first, second}));
    AccountFixture::settle(*account);
}

// Works out totals and list by hand from a small partition with one repeated id, two equal dates
// and one item that is both synced and pending.
void CloudAccountTest::totalsAndHistory()
{
    VideoCloudItem a = makeItem(1, QStringLiteral("2026-03-01T08:00:00Z"));
    VideoCloudItem b = makeItem(2, QStringLiteral("2026-03-03T08:00:00Z"));
    VideoCloudItem laterCopyOfA = a;
    laterCopyOfA.title = QStringLiteral("copy");
    // The copy has a later date than the original, so the list check can tell "first entry wins"
    // from "newest entry wins".
    laterCopyOfA.downloadedAt = QStringLiteral("2026-03-05T08:00:00Z");
    VideoCloudItem c = makeItem(3, QStringLiteral("2026-03-03T08:00:00Z"));
    VideoCloudItem d = makeItem(4, QStringLiteral("2026-03-09T08:00:00Z"));
    // A size of 5 bytes makes this item's share of the byte total easy to see.
    d.bytes = 5;

    VideoCloudPartition partition;
    partition.items = {a, b, laterCopyOfA, c};
    partition.pending = {b, d};
    // The stored count is 10 although only four entries are listed, so the sum shows that the
    // stored figure is used and not the length of the list.
    partition.totalCount = 10;
    partition.totalBytes = 1000000;
    auto account = m.startSignedIn(partition, {}, false);
    QCOMPARE(account->partition(), partition);

    // A pending item that the mirror already holds counts once.
    QCOMPARE(account->totalVideoCount(), 11);
    QCOMPARE(account->totalByteCount(), 1000005);
    QCOMPARE(account->property("totalVideoCount").toLongLong(), 11);
    // First of each id, newest first, equal dates in mirror order, nothing pending.
    QCOMPARE(account->historyItems(), (QList{b, c, a}));
}

// Checks permissions, exact folder contents and bytes of a first write, then replaces the file
// while an older handle is still open on it.
void CloudAccountTest::stateFileIsPrivateAndReplacedWhole()
{
    const QString support = AppPaths::applicationSupportDirectory();
    QVERIFY(!QFileInfo::exists(support));
    // With no mask, the system takes nothing away from the requested permissions, so private modes
    // can only come from the code that creates the files. The mask belongs to the whole process
    // and is put back after the write.
    const mode_t oldMask = ::umask(0);
    auto account = m.makeAccount();
    awaitDone(account->start(false));
    QVERIFY(account->persist().ok());
    ::umask(oldMask);

    QCOMPARE(fileMode(support), 0700);
    QCOMPARE(fileMode(QFileInfo(m.stateFile()).path()), 0700);
    QCOMPARE(fileMode(m.stateFile()), 0600);
    QStringList entries = entriesUnder(support);
    entries.sort();
    // Just the folder and the file: a temporary file from the write would be a third entry.
    QCOMPARE(entries, (QStringList{QFileInfo(m.stateFile()).path(), m.stateFile()}));
    // A state without user and partitions is written as this one empty object, with no null entry
    // for the user.
    QCOMPARE(fileBytes(m.stateFile()), QByteArray(R"({"partitions":{}})"));

    // The file is replaced, never rewritten in place: a reader of the old one keeps reading it whole.
    VideoCloudDiskState state;
    // Bea needs a partition, even an empty one, or the download below would not be filed and
    // nothing would be written.
    state.partitions.insert(m.bea.id, {});
    m.writeState(state);
    auto second = m.makeAccount();
    awaitDone(second->start(false));
    // Opened before the write, this handle stays bound to the old file even after another one has
    // taken over its name.
    QFile old(m.stateFile());
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = fileBytes(m.stateFile());
    const ino_t before = inode(m.stateFile());
    second->enqueue(makeItem(1), m.bea.id);
    QVERIFY(inode(m.stateFile()) != before);
    // Reading starts only now, after the replacement, and still gives the old bytes in full.
    QCOMPARE(old.readAll(), oldBytes);
    QCOMPARE(m.readState().partitions.value(m.bea.id).pending.size(), 1);
    // The replacement has to be private in its own right, as it does not take over the old file's
    // mode.
    QCOMPARE(fileMode(m.stateFile()), 0600);
    QCOMPARE(entriesUnder(support).size(), 2);
}

// A sign-in link that arrives when this test has started no sign-in is turned down at once: the
// message changes, but user, state file and service are left alone.
void CloudAccountTest::callbackLinksAreRefused()
{
    auto account = m.startSignedIn({}, {}, false);
    const ino_t before = inode(m.stateFile());
    const auto user = account->user();
    QSignalSpy changes(account.get(), &VideoCloudAccount::userChanged);

    QVERIFY(!account->handleCallback(QStringLiteral("tavrin://auth?state=%1&code=%2")
                                         .arg(QString(64, QLatin1Char('a')), QString(64, QLatin1Char('b')))));
    QCOMPARE(account->message(), AccountTexts::invalidLink);
    QCOMPARE(account->user(), user);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(inode(m.stateFile()), before);
    // Gives a request that was merely queued the time to go out before the list is checked.
    QTest::qWait(50);
    QVERIFY(m.service.requests().isEmpty());
}

// Without a given method, the body decides: none means GET, a body means POST. A given method is
// used as it is.
void CloudAccountTest::accountRequestMethods_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("method"); // empty: none given
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<QString>("sent");

    QTest::newRow("no body, no method") << "profile" << "" << false << "GET";
    QTest::newRow("body, no method") << "security" << "" << true << "POST";
    QTest::newRow("PATCH with body") << "profile" << "PATCH" << true << "PATCH";
}

// Sends one request and compares it as the service received it, then checks that a rename in the
// answer reaches both memory and disk.
void CloudAccountTest::accountRequestMethods()
{
    QFETCH(QString, path);
    QFETCH(QString, method);
    QFETCH(bool, withBody);
    QFETCH(QString, sent);

    auto account = m.startSignedIn({}, {}, false);
    const QJsonObject body = path == QLatin1String("profile") ? QJsonObject{{"name", "Ana Z"}}
                                                              : QJsonObject{{"action", "setup"}};
    const auto result = awaitResult(account->accountRequest(
        path, method.isEmpty() ? std::nullopt : std::optional(method), withBody ? std::optional(body) : std::nullopt));
    // The error is read only from a failed result, because the message expression can be evaluated
    // even when the check passes.
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description()));

    const QList<AccountRequest> requests = m.service.requests(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, sent);
    QCOMPARE(requests[0].headers.value("authorization"), QStringLiteral("Bearer ") + m.token);
    QCOMPARE(requests[0].headers.value("content-type"), QStringLiteral("application/json"));
    // A request without a body reads as an empty object, so the GET row proves that no settings
    // were sent along.
    QCOMPARE(requests[0].json(), withBody ? body : QJsonObject());
    if (sent == QLatin1String("PATCH")) {
        // The service's answer carries the renamed account, which the account takes and stores.
        QCOMPARE(account->user()->name, QStringLiteral("Ana Z"));
        QCOMPARE(m.readState().user->name, QStringLiteral("Ana Z"));
        QCOMPARE(result.value().value("user").toObject().value("name").toString(), QStringLiteral("Ana Z"));
    }
}

// Any 2xx reply that is not a JSON object counts as an empty object. The verification flag is set
// by mfaRequired or status 428 and cleared only by a real false. A user in the reply must be
// complete and have the signed-in id before its name is taken over.
void CloudAccountTest::accountRequestReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("verificationBefore");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    // Successful rows put 0 here, which is never compared; the kind is looked at only after a
    // failure.
    QTest::addColumn<int>("errorKind");
    QTest::addColumn<bool>("verificationAfter");
    QTest::addColumn<QString>("nameAfter");

    const int failure = int(VideoCloudError::Kind::Failure);
    const int decoding = int(VideoCloudError::Kind::Decoding);
    const int unauthorized = int(VideoCloudError::Kind::Unauthorized);
    const QString unavailable = QStringLiteral("Account settings are unavailable.");
    QTest::newRow("2xx not JSON") << 200 << QByteArray("<html>ok</html>") << true << true << "" << 0 << true << "Ana";
    QTest::newRow("2xx array") << 204 << QByteArray("[1]") << false << true << "" << 0 << false << "Ana";
    QTest::newRow("verification still required") << 200 << QByteArray(R"({"verificationRequired":true})") << true
                                                 << true << "" << 0 << true << "Ana";
    QTest::newRow("verification done") << 200 << QByteArray(R"({"verificationRequired":false})") << true << true
                                       << "" << 0 << false << "Ana";
    // The text "false" is not the boolean false, so the verification stays required.
    QTest::newRow("verification flag as text") << 200 << QByteArray(R"({"verificationRequired":"false"})") << true
                                               << true << "" << 0 << true << "Ana";
    QTest::newRow("403 second factor") << 403 << QByteArray(R"({"mfaRequired":true})") << false << false
                                       << unavailable << failure << true << "Ana";
    QTest::newRow("400 with error text") << 400 << QByteArray(R"({"error":"Name too long."})") << false << false
                                         << "Name too long." << failure << false << "Ana";
    // On this path a 401 is reported with the service's own text and does not end the session.
    QTest::newRow("401 is an ordinary failure") << 401 << QByteArray(R"({"error":"Session expired."})") << false
                                                << false << "Session expired." << failure << false << "Ana";
    QTest::newRow("428 html") << 428 << QByteArray("<html>") << true << false << unavailable << failure << true
                              << "Ana";
    // ID stands in for Ana's real id, which is known only once the fixture is running.
    QTest::newRow("renamed user") << 200
                                  << QByteArray(R"({"user":{"id":"ID","name":"Ana New","email":"ana@example.com"}})")
                                  << false << true << "" << 0 << false << "Ana New";
    // A user with a different id must not replace the current one, so the reply is refused and the
    // name stays Ana.
    QTest::newRow("another user") << 200
                                  << QByteArray(R"({"user":{"id":"someone","name":"Eve","email":"e@example.com"}})")
                                  << false << false << "" << unauthorized << false << "Ana";
    QTest::newRow("user null") << 200 << QByteArray(R"({"user":null})") << false << false << "" << decoding << false
                               << "Ana";
    QTest::newRow("user without email") << 200 << QByteArray(R"({"user":{"id":"ID","name":"X"}})") << false << false
                                        << "" << decoding << false << "Ana";
}

// Sets up the verification flag where the row asks for it, gives the prepared answer to one
// request, and compares result, flag, user and state file.
void CloudAccountTest::accountRequestReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, verificationBefore);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, errorKind);
    QFETCH(bool, verificationAfter);
    QFETCH(QString, nameAfter);

    auto account = m.startSignedIn({}, {}, false);
    if (verificationBefore) {
        // The flag is raised the way the account itself would learn of it, through a refused
        // request.
        m.service.answerNext("profile", 403, R"({"mfaRequired":true,"error":"Verify first."})");
        const auto first = awaitResult(account->accountRequest("profile", std::nullopt, std::nullopt));
        QVERIFY(!first.ok());
        QCOMPARE(first.error().description(), QStringLiteral("Verify first."));
        QVERIFY(account->needsSecurityVerification());
    }
    // Read after the flag has been raised, so the comparison at the end covers only the answer
    // under test.
    const QByteArray stateBefore = fileBytes(m.stateFile());
    // The replacement changes body itself, so the parse further down sees the same id that the
    // service sent. Matching the quotes too keeps other text with these letters untouched.
    m.service.answerNext("profile", status, body.replace("\"ID\"", "\"" + m.ana.id.toUtf8() + "\""),
                         body.startsWith('<') ? "text/html" : "application/json");

    const auto result = awaitResult(account->accountRequest("profile", std::nullopt, std::nullopt));
    QCOMPARE(result.ok(), ok);
    if (ok) {
        const auto parsed = VideoCloudJson::parseObject(body);
        // A body that cannot be parsed as an object is expected as an empty object, not as an
        // error.
        QCOMPARE(result.value(), parsed.value_or(QJsonObject()));
    } else {
        QCOMPARE(int(result.error().kind()), errorKind);
        if (!error.isEmpty())
            QCOMPARE(result.error().description(), error);
    }
    QCOMPARE(account->needsSecurityVerification(), verificationAfter);
    QCOMPARE(account->user()->name, nameAfter);
    QCOMPARE(m.readState().user->name, nameAfter);
    // If the name did not change, the file must be the same to the byte.
    if (nameAfter == QLatin1String("Ana"))
        QCOMPARE(fileBytes(m.stateFile()), stateBefore);
    // No answer of this call ends the session.
    QVERIFY(account->user());
    QVERIFY(QFileInfo::exists(VideoCloudEncryptedSession::defaultFile()));
}

// Covers the two ends of a session: a request made when there is none, and a request whose session
// ends before the answer arrives.
void CloudAccountTest::accountRequestWithoutOrAfterSession()
{
    // Signed out: refused before anything is sent.
    {
        auto account = m.makeAccount();
        awaitDone(account->start(false));
        const auto result = awaitResult(account->accountRequest("control", std::nullopt, QJsonObject{{"a", 1}}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description(), QStringLiteral("Sign in first."));
        QVERIFY(m.service.requests().isEmpty());
    }
    // Signed out while the request was under way: the caller gets a cancellation, the answer is unread.
    auto account = m.startSignedIn({}, {}, false);
    // The delay leaves time to sign out while the answer is still on its way.
    m.service.delayNext("profile", std::chrono::milliseconds(600));
    m.service.answerNext("profile", 403, R"({"mfaRequired":true})");
    QFuture<VideoCloudResult<QJsonObject>> pending = account->accountRequest("profile", std::nullopt, std::nullopt);
    // The service must have received the request first, or signing out could stop it before it was
    // sent and the late answer would not be tested.
    QVERIFY(QTest::qWaitFor([&] { return !m.service.requests("profile").isEmpty(); }));
    const QFuture<void> signingOut = account->signOut();
    const auto result = awaitResult(pending);
    awaitDone(signingOut);
    QVERIFY(!result.ok());
    QVERIFY(result.error().is(VideoCloudError::Kind::Cancelled));
    // The late answer asks for verification. It belongs to the ended session, so it must not raise
    // the flag.
    QVERIFY(!account->needsSecurityVerification());
}

// The moc output is included below because a class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(CloudAccountTest)
#include "tst_cloud_account.moc"
