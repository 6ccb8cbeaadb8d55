#pragma once

// A fixture for the account model tests: an isolated home, the fake account service over TLS, a fresh
// settings store and session vault per test, and helpers to prepare the state file and watch sync runs.

#include "AppPaths.h"
#include "CloudTestSupport.h"
#include "FakeAccountService.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "VideoCloudAccount.h"
#include "VideoCloudEncryptedSession.h"
#include "VideoCloudJson.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

using tavrin::test::AccountRequest;
using tavrin::test::FakeAccountService;
using Trouble = FakeAccountService::Trouble;

namespace AccountTexts {
inline const QString restoreFailed =
    QStringLiteral("Could not restore cloud sync. Your local download history is unchanged.");
inline const QString saveFailed =
    QStringLiteral("Could not save the offline sync queue. Local media and download history are safe.");
inline const QString upToDate = QStringLiteral("Cloud history is up to date.");
inline const QString queued = QStringLiteral("Offline items queued for the next sync.");
inline const QString unavailable =
    QStringLiteral("Sync unavailable. Metadata is queued locally and will retry automatically. ");
inline const QString secondFactor =
    QStringLiteral("Enter your authenticator or recovery code to resume cloud sync.");
inline const QString expired =
    QStringLiteral("Your Tavrin session expired. Sign in again to resume the saved queue.");
inline const QString invalidLink =
    QStringLiteral("This account login link is invalid or expired. Start sign-in from the app.");
inline const QString signedIn = QStringLiteral("Signed in. New downloads will sync metadata to your Tavrin account.");
inline const QString signedOut = QStringLiteral("Signed out. Local downloads are unchanged.");
inline const QString somethingWrong = QStringLiteral("Something is wrong");
inline const QString inBrowser = QStringLiteral("Complete sign-in in your browser, then return to this app.");
inline const QString deleted = QStringLiteral("Cloud history deleted. Local media files are unchanged.");
inline const QString invalidReply = QStringLiteral("Invalid account response.");
} // namespace AccountTexts

inline const QString activeOwnerKey = QStringLiteral("video.support.activeOwner");
inline const QString historyKey = QStringLiteral("video.support.sentHistory");
inline const QString ownersKey = QStringLiteral("video.support.ticketOwners");
inline const QString confirmedPrefix = QStringLiteral("video.support.confirmed.");

inline VideoCloudItem makeItem(int n, const QString &date = QStringLiteral("2026-03-01T08:15:00Z"))
{
    VideoCloudItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Video %1").arg(n);
    item.source = QUrl(QStringLiteral("https://video.example/watch?v=%1").arg(n));
    if (n % 2 == 0)
        item.thumbnail = QUrl(QStringLiteral("https://img.example/%1.jpg").arg(n));
    item.format = QStringLiteral("Best MP4");
    item.bytes = 1000 * n;
    item.downloadedAt = date;
    return item;
}

inline QList<VideoCloudItem> makeItems(int count, int first = 1)
{
    QList<VideoCloudItem> items;
    for (int n = first; n < first + count; ++n)
        items.append(makeItem(n));
    return items;
}

inline QString idText(const QUuid &id)
{
    return VideoCloudJson::uuidText(id);
}

inline int fileMode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

inline ino_t inode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AccountFixture
{
    // First, so that everything below is made inside the isolated home.
    tavrin::test::TestEnvironment m_environment;

public:
    // Call from initTestCase.
    bool setUp()
    {
        if (!m_environment.isValid())
            return false;
        // No keyring of the desktop is ever asked: the vaults here keep their key in the key file, and
        // an account built with the default vault finds no session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_environment.path("no-bus")));
        if (!service.start())
            return false;
        service.useInThisProcess();
        return true;
    }

    // Call from init: nothing of an earlier test remains on disk, and the service holds two accounts
    // of their own, with no history.
    void reset()
    {
        ana = service.addAccount(QStringLiteral("ana@example.com"), QStringLiteral("secret"), QStringLiteral("Ana"));
        bea = service.addAccount(QStringLiteral("bea@example.com"), QStringLiteral("secret"), QStringLiteral("Bea"));
        service.useInThisProcess();
        service.setPageSize(50);
        service.clearRequests();
        vault.reset();
        store.reset();
        QDir(AppPaths::applicationSupportDirectory()).removeRecursively();
        QFile::remove(m_environment.path("settings.json"));
        store = std::make_unique<SettingsStore>(m_environment.path("settings.json"));
        vault = makeVault();
    }

    static std::shared_ptr<VideoCloudEncryptedSession> makeVault()
    {
        return std::make_shared<VideoCloudEncryptedSession>(
            VideoCloudEncryptedSession::defaultFile(),
            [] { return VideoCloudResult<QString>(QStringLiteral("0123456789abcdef0123456789abcdef")); }, nullptr);
    }

    QString stateFile() const { return VideoCloudAccount::defaultStateFile(); }

    void writeStateBytes(const QByteArray &bytes)
    {
        QVERIFY(AppPaths::ensurePrivateDirectory(QFileInfo(stateFile()).path()));
        QVERIFY(AppPaths::writeFileAtomically(stateFile(), bytes));
    }
    void writeState(const VideoCloudDiskState &state)
    {
        writeStateBytes(QJsonDocument(state.toJson()).toJson(QJsonDocument::Compact));
    }
    VideoCloudDiskState readState() const
    {
        const auto object = VideoCloudJson::parseObject(fileBytes(stateFile()));
        if (!object)
            return {};
        const auto state = VideoCloudDiskState::fromJson(*object);
        return state.ok() ? state.value() : VideoCloudDiskState();
    }

    VideoCloudUser user(const FakeAccountService::Account &account) const
    {
        return {account.id, account.name, account.email};
    }

    // Stores a session of the account in the vault; the service knows its token.
    QString saveSession(const FakeAccountService::Account &account)
    {
        const QString token = service.issueToken(account.id);
        const auto saved = awaitResult(vault->save(token));
        if (!saved.ok())
            qFatal("could not save the test session");
        return token;
    }

    std::unique_ptr<VideoCloudAccount> makeAccount()
    {
        return std::make_unique<VideoCloudAccount>(stateFile(), vault, nullptr, store.get());
    }

    // A state file with Ana signed in holding `partition` (and other accounts' partitions), and her session
    // in the vault; returns the session's token.
    QString storeSignedIn(const VideoCloudPartition &partition = {}, const QMap<QString, VideoCloudPartition> &others = {})
    {
        VideoCloudDiskState state;
        state.user = user(ana);
        state.partitions = others;
        state.partitions.insert(ana.id, partition);
        writeState(state);
        return saveSession(ana);
    }

    // A state file with Ana signed in holding `partition` (and other accounts' partitions), her session
    // in the vault, and the account started; returns once the first sync run has ended.
    std::unique_ptr<VideoCloudAccount> startSignedIn(const VideoCloudPartition &partition = {},
                                               const QMap<QString, VideoCloudPartition> &others = {},
                                               bool automaticSync = true)
    {
        token = storeSignedIn(partition, others);
        auto account = makeAccount();
        awaitDone(account->start(automaticSync));
        settle(*account);
        service.clearRequests();
        return account;
    }

    // Waits until no restore or sync runs, and none starts from a queued trigger either.
    static void settle(const VideoCloudAccount &account)
    {
        QDeadlineTimer deadline(60000);
        for (int quiet = 0; quiet < 3;) {
            if (deadline.hasExpired())
                qFatal("the account did not settle");
            QTest::qWait(20);
            quiet = account.syncing() || account.restoring() ? 0 : quiet + 1;
        }
    }

    // Runs `trigger` and returns the requests of the one sync run it starts, taken when that run ends
    // (before any run that a queued trigger may start after it).
    QList<AccountRequest> requestsOfRun(VideoCloudAccount &account, const std::function<void()> &trigger)
    {
        service.clearRequests();
        std::optional<QList<AccountRequest>> captured;
        bool started = false;
        const auto connection = QObject::connect(&account, &VideoCloudAccount::syncingChanged, [&] {
            if (account.syncing())
                started = true;
            else if (started && !captured)
                captured = service.requests();
        });
        trigger();
        const bool ended = QTest::qWaitFor([&] { return captured.has_value(); }, 60000);
        QObject::disconnect(connection);
        if (!ended)
            qFatal("no sync run ended");
        settle(account);
        return *captured;
    }

    static QList<AccountRequest> historyRequests(const QList<AccountRequest> &requests)
    {
        QList<AccountRequest> result;
        for (const AccountRequest &request : requests) {
            if (request.endpoint == QLatin1String("sync") && !request.json().contains("supportTickets"))
                result.append(request);
        }
        return result;
    }
    static QList<AccountRequest> supportRequests(const QList<AccountRequest> &requests)
    {
        QList<AccountRequest> result;
        for (const AccountRequest &request : requests) {
            if (request.endpoint == QLatin1String("sync") && request.json().contains("supportTickets"))
                result.append(request);
        }
        return result;
    }
    // Ids of the items a history request uploaded, in order.
    static QStringList uploadedIDs(const AccountRequest &request)
    {
        QStringList ids;
        for (const QJsonValue &item : request.json().value("items").toArray())
            ids.append(item.toObject().value("i").toString().toUpper());
        return ids;
    }

    // A reply of the sync endpoint, written by hand.
    static QByteArray syncReply(const VideoCloudUser &user, const QList<VideoCloudItem> &items,
                                const QStringList &accepted, const std::optional<QString> &nextCursor = {})
    {
        VideoCloudSyncReply reply;
        reply.user = user;
        reply.items = items;
        reply.accepted = accepted;
        reply.totalCount = items.size();
        for (const VideoCloudItem &item : items)
            reply.totalBytes += item.bytes;
        reply.syncedAt = QStringLiteral("2026-03-02T10:00:00.000Z");
        reply.nextCursor = nextCursor;
        return QJsonDocument(reply.toJson()).toJson(QJsonDocument::Compact);
    }

    // The return link the account page would send for `account` signing in with the account's pending
    // attempt, made from the page link the account prepared.
    QString returnLink(const QUrl &page, const FakeAccountService::Account &account)
    {
        const QUrlQuery query(page);
        const QString code = service.issueBrowserCode(account.id, query.queryItemValue("challenge"));
        return QStringLiteral("tavrin://auth?state=%1&code=%2").arg(query.queryItemValue("state"), code);
    }

    // Signs `account` in through the browser and waits until the exchange has ended.
    void signInThroughBrowser(VideoCloudAccount &cloud, const FakeAccountService::Account &account)
    {
        const std::optional<QUrl> page = cloud.prepareBrowserSignIn(std::nullopt);
        QVERIFY(page);
        QVERIFY(cloud.handleCallback(returnLink(*page, account)));
        QVERIFY(QTest::qWaitFor([&] { return !cloud.working(); }, 60000));
    }

    tavrin::test::TestEnvironment &environment() { return m_environment; }

    FakeAccountService service;
    FakeAccountService::Account ana;
    FakeAccountService::Account bea;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<VideoCloudEncryptedSession> vault;
    QString token;
};
