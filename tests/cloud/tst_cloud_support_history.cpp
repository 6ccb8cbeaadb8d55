/*
 * Runs the support-ticket exchange of a signed-in account against the test service and checks
 * three things: the requests sent, what the settings store holds afterwards, and the message
 * shown. A test first seeds the store and the service, then triggers a sync run whose support
 * requests are captured and returned. The seeding has to come first, because the run reads it as
 * soon as it starts. The store keeps the history, a map of ticket owners and a list of confirmed
 * ids per account, and the tests follow how one run changes them together. Exact send times tell a
 * local copy from one that came back from the service.
 */
#include "AccountTestSupport.h"

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Seconds since 2001-01-01 UTC; 2026-03-01T08:00:00Z plus the offset, with a fraction as sent tickets have.
double sentAt(int hours)
{
    // The fraction 0.25 is exact in binary, so comparisons need no tolerance: sentAt(1) is
    // 794048400.25, and the service's copy of the same ticket is 794048400.0. Without a fraction
    // the two copies would be equal, and the tests could not tell which one the history kept.
    return 794044800.0 + hours * 3600 + 0.25;
}

// A larger hour means a newer ticket, which decides the order expected in the history. Each call
// draws a new id, so a test that needs the same ticket twice has to copy it rather than call this
// again.
VideoAccountSupportTicket makeTicket(const QString &title, int hours)
{
    VideoAccountSupportTicket ticket;
    ticket.id = QUuid::createUuid();
    ticket.title = title;
    ticket.sentAt = sentAt(hours);
    ticket.message = QStringLiteral("Details of ") + title;
    ticket.preview = *ticket.message;
    ticket.email = QStringLiteral("ana@example.com");
    ticket.photoCount = 1;
    return ticket;
}

// Serves both directions: it seeds the service's tickets and is also the exact object an upload is
// expected to be. A ticket without a message sends its preview instead.
QJsonObject wire(const VideoAccountSupportTicket &ticket)
{
    return {{"id", idText(ticket.id)},
            {"title", ticket.title},
            {"sentAt", VideoCloudJson::internetDateTimeText(ticket.sentDate())},
            {"message", ticket.message.value_or(ticket.preview)},
            {"email", ticket.email},
            {"photoCount", ticket.photoCount}};
}

// The ticket as the history holds it once the service's copy came back: whole seconds.
VideoAccountSupportTicket fromService(VideoAccountSupportTicket ticket)
{
    // The parameter is a copy, so the caller keeps its ticket with the fraction and can still
    // compare against it.
    ticket.sentAt = std::floor(ticket.sentAt);
    return ticket;
}

// Builds a scripted answer for tests that need something the service would not say by itself, such
// as another account's user or a repeating cursor. Without a next cursor the key is left out
// altogether, which ends the paging.
QByteArray supportReply(const VideoCloudUser &user, const QList<VideoAccountSupportTicket> &tickets,
                        const QStringList &accepted, const std::optional<QString> &nextCursor = {})
{
    QJsonArray wired;
    for (const VideoAccountSupportTicket &ticket : tickets)
        wired.append(wire(ticket));
    QJsonObject reply{{"user", user.toJson()}, {"tickets", wired}, {"accepted", QJsonArray::fromStringList(accepted)}};
    if (nextCursor)
        reply.insert("nextCursor", *nextCursor);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QStringList uploadedTicketIDs(const AccountRequest &request)
{
    QStringList ids;
    // A missing or non-array value gives an empty list here, so a request that uploads nothing and
    // one without the key look the same.
    for (const QJsonValue &ticket : request.json().value("supportTickets").toArray())
        ids.append(ticket.toObject().value("id").toString());
    return ids;
}

} // namespace

class CloudSupportHistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m.setUp()); }
    void init();

    void noLocalTicketsTakesTheService();
    // Qt Test calls the _data function first and then the test once per row, with init() before
    // every row, so rows share no stored state.
    void uploadsOwnTicketsOnePerPass_data();
    void uploadsOwnTicketsOnePerPass();
    void claimsOwnerlessLeavesOthers();
    void serviceVersionReplacesLocal();
    void cursors_data();
    void cursors();
    void acceptedIdsInAnyCase();
    void unchangedServiceWritesNothing();
    void replyForAnotherAccount();
    void unreadableServiceDate();
    void signOutDuringExchange();
    void endlessCursorsStop();

private:
    void storeHistory(const QList<VideoAccountSupportTicket> &tickets);
    QList<VideoAccountSupportTicket> history() { return m_account->loadSentSupportTickets(historyKey); }
    // Maps the text of a ticket id to the id of the account that owns it. A ticket missing from
    // the map has no owner yet.
    QVariantMap owners() const { return m.store->value(ownersKey).toMap(); }
    // The key ends in the account id, so each account has its own list of tickets known to be on
    // the service.
    QStringList confirmed() const { return m.store->stringListValue(confirmedPrefix + m.ana.id); }
    // Starts Ana's account and returns the requests of its first sync run.
    QList<AccountRequest> firstRun();

    // Members are destroyed in reverse order, so the account goes before the fixture whose store
    // and service it was made with.
    AccountFixture m;
    std::unique_ptr<VideoCloudAccount> m_account;
};

void CloudSupportHistoryTest::init()
{
    // The previous account is destroyed before the fixture is reset under it. The signed-in state
    // is stored before the new account is made, so the account finds Ana's session.
    m_account.reset();
    m.reset();
    m.storeSignedIn();
    m_account = m.makeAccount();
}

// Writes the local form of the tickets, which keeps the fraction of the send time, unlike the form
// sent to the service. The given order is stored as it is, so tests pass the newest ticket first.
void CloudSupportHistoryTest::storeHistory(const QList<VideoAccountSupportTicket> &tickets)
{
    QJsonArray array;
    for (const VideoAccountSupportTicket &ticket : tickets)
        array.append(ticket.toJson());
    m.store->setValue(historyKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Runs the account made by init() through its first start. Requests of the item sync in the same
// run are filtered out, so sizes and indexes in the tests count support requests only.
QList<AccountRequest> CloudSupportHistoryTest::firstRun()
{
    return AccountFixture::supportRequests(m.requestsOfRun(*m_account, [&] { m_account->start(true); }));
}

// With nothing to upload the exchange still sends one request, with an empty ticket list and no
// cursor, and takes over what the service holds. The tickets are added oldest first but expected
// newest first, so the order comes from the send time and not from arrival.
void CloudSupportHistoryTest::noLocalTicketsTakesTheService()
{
    const VideoAccountSupportTicket older = makeTicket("Older", 1);
    const VideoAccountSupportTicket newer = makeTicket("Newer", 5);
    m.service.addSupportTicket(m.ana.id, wire(older));
    m.service.addSupportTicket(m.ana.id, wire(newer));

    const QList<AccountRequest> requests = firstRun();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].json().value("supportTickets").toArray().size(), 0);
    QVERIFY(!requests[0].json().contains("supportCursor"));
    QCOMPARE(history(), (QList{fromService(newer), fromService(older)}));
    QCOMPARE(owners(), (QVariantMap{{idText(older.id), m.ana.id}, {idText(newer.id), m.ana.id}}));
    QStringList ids{idText(older.id), idText(newer.id)};
    // The ids are random, so their order is unknown until they are sorted; the stored list is
    // expected in that sorted order.
    ids.sort();
    QCOMPARE(confirmed(), ids);
    QCOMPARE(m_account->message(), AccountTexts::upToDate);
}

void CloudSupportHistoryTest::uploadsOwnTicketsOnePerPass_data()
{
    QTest::addColumn<bool>("firstRefused");
    QTest::newRow("all accepted") << false;
    QTest::newRow("first refused") << true;
}

// Each request carries one ticket, taken in history order, and the next goes up only after the
// previous one was accepted. Three accepted tickets therefore take three requests, while a refusal
// of the first leaves it at one.
void CloudSupportHistoryTest::uploadsOwnTicketsOnePerPass()
{
    QFETCH(bool, firstRefused);
    const QList<VideoAccountSupportTicket> local = {makeTicket("Third", 3), makeTicket("Second", 2),
                                                    makeTicket("First", 1)};
    storeHistory(local);
    QVariantMap owned;
    for (const VideoAccountSupportTicket &ticket : local)
        owned.insert(idText(ticket.id), m.ana.id);
    m.store->setValue(ownersKey, owned);
    if (firstRefused)
        m.service.refuse(idText(local[0].id));

    const QList<AccountRequest> requests = firstRun();
    QCOMPARE(requests.size(), firstRefused ? 1 : 3);
    for (qsizetype pass = 0; pass < requests.size(); ++pass) {
        QCOMPARE(uploadedTicketIDs(requests[pass]), QStringList{idText(local[pass].id)});
        const QJsonObject sent = requests[pass].json().value("supportTickets").toArray().first().toObject();
        QCOMPARE(sent, wire(local[pass]));
    }
    if (firstRefused) {
        // The later tickets wait for a later sync; nothing is confirmed.
        QCOMPARE(confirmed(), QStringList());
        QVERIFY(m.service.supportTickets(m.ana.id).isEmpty());
        // The fractions are still there, which shows that no service copy replaced the local
        // tickets.
        QCOMPARE(history(), local);
    } else {
        QStringList ids;
        for (const VideoAccountSupportTicket &ticket : local)
            ids << idText(ticket.id);
        ids.sort();
        QCOMPARE(confirmed(), ids);
        QCOMPARE(m.service.supportTickets(m.ana.id).size(), 3);
        QCOMPARE(history(), (QList{fromService(local[0]), fromService(local[1]), fromService(local[2])}));
    }
}

// A ticket without an owner is uploaded and becomes Ana's, while one owned by Bea is neither sent
// nor changed. Hence two requests for three local tickets.
void CloudSupportHistoryTest::claimsOwnerlessLeavesOthers()
{
    const VideoAccountSupportTicket mine = makeTicket("Mine", 3);
    const VideoAccountSupportTicket beas = makeTicket("Bea's", 2);
    const VideoAccountSupportTicket ownerless = makeTicket("Sent while signed out", 1);
    storeHistory({mine, beas, ownerless});
    m.store->setValue(ownersKey, QVariantMap{{idText(mine.id), m.ana.id}, {idText(beas.id), m.bea.id}});
    // The service also offers a ticket with the id of Bea's.
    VideoAccountSupportTicket clash = beas;
    clash.title = QStringLiteral("Not Bea's");
    m.service.addSupportTicket(m.ana.id, wire(clash));

    const QList<AccountRequest> requests = firstRun();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(uploadedTicketIDs(requests[0]), QStringList{idText(mine.id)});
    QCOMPARE(uploadedTicketIDs(requests[1]), QStringList{idText(ownerless.id)});
    QCOMPARE(owners(), (QVariantMap{{idText(mine.id), m.ana.id},
                                    {idText(beas.id), m.bea.id},
                                    {idText(ownerless.id), m.ana.id}}));
    // Bea's ticket is compared with its fraction and old title: the clashing copy from the service
    // must not overwrite a ticket of another account.
    QCOMPARE(history(), (QList{fromService(mine), beas, fromService(ownerless)}));
    QVERIFY(!confirmed().contains(idText(beas.id)));
}

// Ana's ticket is already confirmed and the oldest one belongs to Bea, so nothing is uploaded and
// one request is enough. The service's title wins, and the merged list is sorted by hours 4, 2, 0.
void CloudSupportHistoryTest::serviceVersionReplacesLocal()
{
    VideoAccountSupportTicket local = makeTicket("Old title", 2);
    const VideoAccountSupportTicket onlyThere = makeTicket("From the other computer", 4);
    const VideoAccountSupportTicket oldest = makeTicket("Oldest", 0);
    storeHistory({local, oldest});
    m.store->setValue(ownersKey, QVariantMap{{idText(local.id), m.ana.id}, {idText(oldest.id), m.bea.id}});
    m.store->setValue(confirmedPrefix + m.ana.id, QStringList{idText(local.id)});
    VideoAccountSupportTicket renamed = local;
    renamed.title = QStringLiteral("New title");
    m.service.addSupportTicket(m.ana.id, wire(renamed));
    m.service.addSupportTicket(m.ana.id, wire(onlyThere));
    // Created after the seeding, so those writes are not counted. Owners and confirmed ids are
    // written to the same store, which is why only changes of the history key are counted below.
    QSignalSpy changes(m.store.get(), &SettingsStore::valueChanged);

    const QList<AccountRequest> requests = firstRun();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(history(), (QList{fromService(onlyThere), fromService(renamed), oldest}));
    // Written once, although two tickets came in; the next run finds nothing to change.
    const auto historyWrites = std::count_if(changes.cbegin(), changes.cend(), [](const QList<QVariant> &args) {
        return args.at(0).toString() == historyKey;
    });
    QCOMPARE(historyWrites, 1);
}

void CloudSupportHistoryTest::cursors_data()
{
    QTest::addColumn<bool>("repeating");
    // Counts every support request, including the first one without a cursor.
    QTest::addColumn<int>("requests");

    QTest::newRow("the same next cursor every time") << true << 2;
    QTest::newRow("a chain of pages") << false << 3;
}

void CloudSupportHistoryTest::cursors()
{
    QFETCH(bool, repeating);
    QFETCH(int, requests);

    QList<VideoAccountSupportTicket> onService = {makeTicket("A", 3), makeTicket("B", 2), makeTicket("C", 1)};
    if (repeating) {
        // The last argument makes this answer serve two requests. The second one sends "same" and
        // is told "same" again; a cursor already used ends the paging, so there is no third.
        m.service.answerNext("sync:support", 200, supportReply(m.user(m.ana), {onService[0]}, {}, QStringLiteral("same")),
                             "application/json", 2);
    } else {
        // With one ticket per page, A comes with the first answer and B and C with one page each,
        // three requests in all.
        m.service.setPageSize(1);
        for (const VideoAccountSupportTicket &ticket : onService)
            m.service.addSupportTicket(m.ana.id, wire(ticket));
    }

    const QList<AccountRequest> sent = firstRun();
    QCOMPARE(sent.size(), requests);
    for (const AccountRequest &page : sent.mid(1)) {
        QVERIFY(page.json().contains("supportCursor"));
        QCOMPARE(page.json().value("supportTickets").toArray().size(), 0);
    }
    if (repeating) {
        QCOMPARE(sent[1].json().value("supportCursor").toString(), QStringLiteral("same"));
        QCOMPARE(history(), QList{fromService(onService[0])});
    } else {
        QCOMPARE(history(), (QList{fromService(onService[0]), fromService(onService[1]), fromService(onService[2])}));
    }
}

// An accepted id is matched regardless of case but stored in the usual spelling, and an id that
// matches no ticket is ignored. The answer carries no tickets, so the local one keeps its
// fraction.
void CloudSupportHistoryTest::acceptedIdsInAnyCase()
{
    const VideoAccountSupportTicket ticket = makeTicket("Mine", 1);
    storeHistory({ticket});
    m.store->setValue(ownersKey, QVariantMap{{idText(ticket.id), m.ana.id}});
    m.service.answerNext("sync:support", 200,
                         supportReply(m.user(m.ana), {}, {idText(ticket.id).toLower(), QStringLiteral("nope")}));

    QCOMPARE(firstRun().size(), 1);
    QCOMPARE(confirmed(), QStringList{idText(ticket.id)});
    QCOMPARE(history(), QList{ticket});
}

// The first run uploads two tickets and fetches a third. The second must send an empty request and
// write no key at all, since a write of equal data would still announce a change to listeners.
void CloudSupportHistoryTest::unchangedServiceWritesNothing()
{
    const VideoAccountSupportTicket mine = makeTicket("Mine", 3);
    const VideoAccountSupportTicket ownerless = makeTicket("Ownerless", 2);
    storeHistory({mine, ownerless});
    m.store->setValue(ownersKey, QVariantMap{{idText(mine.id), m.ana.id}});
    m.service.addSupportTicket(m.ana.id, wire(makeTicket("Elsewhere", 1)));
    firstRun();
    QCOMPARE(history().size(), 3);

    QSignalSpy changes(m.store.get(), &SettingsStore::valueChanged);
    const QList<AccountRequest> again =
        AccountFixture::supportRequests(m.requestsOfRun(*m_account, [&] { m_account->scheduleSync(); }));
    QCOMPARE(again.size(), 1);
    QCOMPARE(uploadedTicketIDs(again[0]), QStringList());
    QCOMPARE(changes.count(), 0);
}

// The answer names Bea but accepts Ana's ticket id. Nothing of it may be used: no ticket is
// merged, nothing is confirmed, and Ana stays signed in with an error message.
void CloudSupportHistoryTest::replyForAnotherAccount()
{
    const VideoAccountSupportTicket ticket = makeTicket("Mine", 1);
    storeHistory({ticket});
    m.store->setValue(ownersKey, QVariantMap{{idText(ticket.id), m.ana.id}});
    m.service.answerNext("sync:support", 200,
                         supportReply(m.user(m.bea), {makeTicket("Bea's", 2)}, {idText(ticket.id)}));

    QCOMPARE(firstRun().size(), 1);
    QCOMPARE(m_account->message(), AccountTexts::unavailable + QStringLiteral("Support history account mismatch."));
    QCOMPARE(history(), QList{ticket});
    QCOMPARE(confirmed(), QStringList());
    QVERIFY(m_account->user());
}

void CloudSupportHistoryTest::unreadableServiceDate()
{
    QJsonObject broken = wire(makeTicket("Broken", 1));
    broken.insert("sentAt", "yesterday");
    m.service.addSupportTicket(m.ana.id, broken);

    QCOMPARE(firstRun().size(), 1);
    QCOMPARE(m_account->message(), AccountTexts::unavailable + QStringLiteral("Invalid support history date."));
    QCOMPARE(history(), QList<VideoAccountSupportTicket>());
    // An empty history alone would also result from a stored empty list; the missing key shows
    // that nothing was written.
    QVERIFY(!m.store->contains(historyKey));
}

void CloudSupportHistoryTest::signOutDuringExchange()
{
    const VideoAccountSupportTicket ticket = makeTicket("Mine", 1);
    storeHistory({ticket});
    m.store->setValue(ownersKey, QVariantMap{{idText(ticket.id), m.ana.id}});
    m.service.addSupportTicket(m.ana.id, wire(makeTicket("Elsewhere", 2)));
    m.service.delayNext("sync:support", 500ms);

    awaitDone(m_account->start(true));
    // Waits until the request has reached the service, so that the sign-out falls between request
    // and answer.
    QVERIFY(QTest::qWaitFor([&] { return !AccountFixture::supportRequests(m.service.requests()).isEmpty(); }));
    QSignalSpy changes(m.store.get(), &SettingsStore::valueChanged);
    awaitDone(m_account->signOut());
    QCOMPARE(changes.count(), 1); // the active owner, removed by the sign-out itself
    QTest::qWait(1500); // the held answer arrives meanwhile and is dropped
    AccountFixture::settle(*m_account);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(history(), QList{ticket});
    QCOMPARE(AccountFixture::supportRequests(m.service.requests()).size(), 1);
}

// A service that names a new page every time gets 50 page requests after the first, as a history round
// does, and the sync ends so that later ones can run.
void CloudSupportHistoryTest::endlessCursorsStop()
{
    m.service.addSupportTicket(m.ana.id, wire(makeTicket("Only", 1)));
    m.service.setEndlessSupportCursors(true);
    const QList<AccountRequest> sent = firstRun();
    QCOMPARE(sent.size(), 51);
    QSet<QString> cursors;
    for (const AccountRequest &page : sent.mid(1))
        cursors.insert(page.json().value("supportCursor").toString());
    // Fifty different cursors show that the limit ended the paging, not a repeated cursor. The
    // second run below again takes 51 requests, so the count starts afresh with each run.
    QCOMPARE(cursors.size(), 50);
    QCOMPARE(history().size(), 1);
    QVERIFY(!m_account->syncing());
    QCOMPARE(m_account->message(), AccountTexts::upToDate);
    QCOMPARE(AccountFixture::supportRequests(m.requestsOfRun(*m_account, [&] { m_account->scheduleSync(); })).size(), 51);
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file;
// without it the class's meta-object code would be missing.
QTEST_MAIN(CloudSupportHistoryTest)
#include "tst_cloud_support_history.moc"
