#pragma once

#include "VideoCloudAPI.h"
#include "VideoCloudHistoryModel.h"
#include "VideoCloudHTTPClient.h"
#include "VideoCloudOperation.h"
#include "VideoCloudRecords.h"
#include "VideoCloudTokenVault.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class SettingsStore;

// The one model of the optional account on the account service. It lives on the main thread: every
// property is read and written there, and every operation runs there and waits only at the vault, the
// service client and the one background read of the state file.
//
// It keeps the signed-in account's offline queue and mirrored cloud history ("partition") in the state
// file "Cloud History/state-v1.json", together with the partitions of every account that was ever signed
// in here, syncs the queue in batches, and exchanges the sent support tickets kept in the settings store.
//
// Every operation that waits remembers the generation counter before it waits and drops its result when
// the counter has moved on meanwhile (a sign-in, a sign-out or an expired session).
//
// Split by concern: VideoCloudAccount.cpp (state, start-up, triggers), VideoCloudAccountQueue.cpp (state
// file, offline queue, totals), VideoCloudAccountSignIn.cpp (e-mail and browser sign-in),
// VideoCloudAccountSignOut.cpp (sign-out, history deletion, login devices), VideoCloudAccountSync.cpp
// (history sync), VideoCloudAccountSupport.cpp (support-ticket exchange), VideoCloudAccountRequest.cpp
// (account-settings requests).
class VideoCloudAccount : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool needsSecurityVerification READ needsSecurityVerification NOTIFY needsSecurityVerificationChanged)
    // For views: {id, name, email}, or null when nobody is signed in.
    Q_PROPERTY(QVariant user READ userForViews NOTIFY userChanged)
    // For views: {pendingCount, lastSync} (lastSync an empty text when never synced).
    Q_PROPERTY(QVariantMap partition READ partitionForViews NOTIFY partitionChanged)
    // The list historyItems() gives, kept in step with the partition.
    Q_PROPERTY(VideoCloudHistoryModel *historyItems READ historyModel CONSTANT)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    Q_PROPERTY(qint64 totalVideoCount READ totalVideoCount NOTIFY partitionChanged)
    Q_PROPERTY(qint64 totalByteCount READ totalByteCount NOTIFY partitionChanged)

public:
    // Builds the signed-out account without touching the disk or the network. Without a vault the
    // encrypted session in its default file is used, without a client a client of its own. The
    // settings store holds the support-ticket history; every change in it asks for a sync. It must
    // outlive the account.
    VideoCloudAccount(const QString &file, std::shared_ptr<VideoCloudTokenVault> vault,
                      std::shared_ptr<VideoCloudAPI> api, SettingsStore *supportDefaults,
                      QObject *parent = nullptr);
    ~VideoCloudAccount() override;

    // <application support>/Cloud History/state-v1.json
    static QString defaultStateFile();

    // Restores the saved session and state, then starts the sync triggers (when automaticSync is
    // true). Only the first call does anything; later ones return a finished future at once.
    QFuture<void> start(bool automaticSync);

    // Writes the state file; the in-memory document keeps its changes even when writing fails.
    VideoCloudResult<void> persist();

    // Queues the metadata of a finished download for the owner's account (absent: whoever is signed
    // in). Never fails visibly; items it cannot file are dropped.
    void enqueue(const VideoCloudItem &item, const std::optional<QString> &owner);

    // Starts a sync run unless syncs are off, nobody is signed in or a run or deletion is in flight.
    Q_INVOKABLE void scheduleSync();

    qint64 totalVideoCount() const;
    qint64 totalByteCount() const;
    // The mirrored cloud history, first of each id only, newest first; the pending queue is not in it.
    QList<VideoCloudItem> historyItems() const;
    VideoCloudHistoryModel *historyModel() const { return m_historyModel; }
    QVariant userForViews() const;
    QVariantMap partitionForViews() const;

    // E-mail sign-in. Does nothing while restoring, while a sign-in runs or while signed in; refuses
    // without a request while the address is locked out. The outcome shows in user, working, message.
    QFuture<void> signIn(const QString &email, const QString &password);
    // Makes a new browser sign-in attempt (replacing any earlier one) and gives the account page that
    // starts it; nothing while restoring or while a sign-in runs, or when no fresh random values can
    // be had.
    std::optional<QUrl> prepareBrowserSignIn(const std::optional<VideoCloudProvider> &provider);
    // Prepares an attempt and opens its account page in the system's default browser.
    void beginBrowserSignIn(const std::optional<VideoCloudProvider> &provider);
    // A link the program was opened with, exactly as received. Only the return link of the pending
    // browser sign-in is taken: it uses the attempt up and starts the code exchange (true). Any other
    // link sets the invalid-link message and changes nothing else (false).
    bool handleCallback(const QString &link);
    // The code of a return link of the application's scheme for the attempt, if the link is one and
    // came within 600 s of the attempt (on the monotonic clock); nothing otherwise.
    static std::optional<QString> authorizationCode(const QString &link, std::chrono::steady_clock::time_point now,
                                                    const VideoCloudBrowserAttempt &attempt);
    // Checks a sign-in reply, stores its token in the vault and signs the account in, taking up the
    // stored partition of that account. Does nothing when the generation has moved on from G.
    QFuture<VideoCloudResult<void>> applyAuthReply(const VideoCloudAuthReply &reply, qint64 generation);

    // The settings key of the sign-in lock of an e-mail address: "video.signin.lock." + sha256Hex of the
    // address trimmed and lower-cased.
    static QString signInLockKey(const QString &email);
    // The retry time stored for the address, if a readable one is stored.
    std::optional<QDateTime> signInLockedUntil(const QString &email) const;

    // Deletes the cloud history on the service, then empties the local partition (what was pending
    // when the deletion began included). Holds `syncing` while it runs.
    QFuture<void> deleteCloudHistory();
    // Forgets the session on this computer at once (the stored partition stays for the next sign-in of
    // the account) and tells the service afterwards, without waiting for it.
    QFuture<void> signOut();
    // The service's logout for the token; its outcome is ignored. The client lives until it ends.
    static QFuture<void> logoutInBackground(std::shared_ptr<VideoCloudAPI> api, const QString &token);
    // The account's login devices; with signOutOthers every other device, with a device id that one,
    // is signed out first. Changes nothing on the account.
    QFuture<VideoCloudResult<QList<VideoLoginDevice>>> loginActivity(bool signOutOthers,
                                                                    const std::optional<QString> &device);

    // An authenticated call to the service's downloader interface at `path`; without a method POST
    // when a body is given, else GET. Gives the reply's JSON object (an empty one when a successful
    // reply is not an object) and keeps `user` and `needsSecurityVerification` in step with it.
    QFuture<VideoCloudResult<QJsonObject>> accountRequest(const QString &path,
                                                         const std::optional<QString> &method,
                                                         const std::optional<QJsonObject> &body);

    // The support-ticket history stored under `key` in the settings store; absent or unreadable
    // data gives an empty list.
    QList<VideoAccountSupportTicket> loadSentSupportTickets(const QString &key) const;
    // Tickets by id, in first-seen order.
    struct SupportTicketIndex
    {
        QList<VideoAccountSupportTicket> tickets;
        QHash<QUuid, qsizetype> positions;
        // Adds the ticket, or replaces the one with its id in place.
        void put(const VideoAccountSupportTicket &ticket);
    };
    // For repeated ids the first occurrence wins.
    static SupportTicketIndex indexSupportTicketsByID(const QList<VideoAccountSupportTicket> &tickets);

    bool needsSecurityVerification() const { return m_needsSecurityVerification; }
    const std::optional<VideoCloudUser> &user() const { return m_user; }
    const VideoCloudPartition &partition() const { return m_partition; }
    bool working() const { return m_working; }
    bool syncing() const { return m_syncing; }
    QString message() const { return m_message; }
    bool restoring() const { return m_restoring; }
    QString file() const { return m_file; }
    const std::optional<VideoCloudBrowserAttempt> &attempt() const { return m_attempt; }

    // What the account takes from its surroundings; tests replace them.
    struct Surroundings
    {
        std::function<bool(const QUrl &)> openURL;                        // the system's default browser
        std::function<std::optional<QString>()> randomToken;              // randomHexToken
        std::function<QDateTime()> now;                                   // wall clock, for sign-in locks
        std::function<std::chrono::steady_clock::time_point()> monotonic; // for the return link's window
    };
    Surroundings surroundings;
    // Limits of the account-settings requests: the client's (20 s without data, 25 s for the whole
    // exchange, 8 MiB of reply); tests shorten them.
    VideoCloudHTTPClient::Limits requestLimits;

    // Pages of cloud history (and of support tickets) one sync round follows after its first request.
    static constexpr qsizetype maximumHistoryPages = 50;

signals:
    void needsSecurityVerificationChanged();
    void userChanged();
    void partitionChanged();
    void workingChanged();
    void syncingChanged();
    void messageChanged();
    void restoringChanged();

private:
    // Forgets the token, the user and the working partition (the stored partitions stay).
    void clearSession();
    void setSyncing(bool syncing);
    void setWorking(bool working);

    // One sync run; sign-out and teardown cancel it.
    struct SyncRun
    {
        quint64 id = 0;
        bool cancelled = false;
    };
    struct StateFileRead
    {
        VideoCloudResult<VideoCloudDiskState> document;
        bool untouchable = false; // unreadable and could not be moved aside
    };

    VideoCloudOperation<void> restore();
    static StateFileRead readStateFile(const QString &file);
    void keepStoredPartitions(const VideoCloudDiskState &document);
    void startTriggers();

    VideoCloudOperation<void> sync(std::shared_ptr<SyncRun> run);
    VideoCloudOperation<void> handleSyncFailure(VideoCloudError error, QString userID, qint64 generation,
                                                std::shared_ptr<SyncRun> run);
    VideoCloudOperation<VideoCloudResult<void>> syncSupportHistory(QString token, QString userID,
                                                                   qint64 generation,
                                                                   std::shared_ptr<SyncRun> run);
    VideoCloudOperation<VideoCloudResult<QJsonObject>> sendAccountRequest(QString path,
                                                                          std::optional<QString> method,
                                                                          std::optional<QJsonObject> body);
    // Whether the run may still apply what it waited for: same generation, same signed-in user.
    bool sameAccount(qint64 generation, const QString &userID) const;
    // `syncing` belongs to the run (or deletion) that set it; it is given back only while still held.
    void takeSyncing(const SyncRun &run);
    void releaseSyncing(const SyncRun &run);

    VideoCloudOperation<void> emailSignIn(QString email, QString password);
    VideoCloudOperation<void> exchangeCode(QString code, QString verifier);
    // Applies a successful sign-in reply; a failed reply or a failed application is the result.
    VideoCloudOperation<VideoCloudResult<void>> finishSignIn(VideoCloudResult<VideoCloudAuthReply> reply,
                                                             qint64 generation);
    VideoCloudOperation<VideoCloudResult<void>> applyReply(VideoCloudAuthReply reply, qint64 generation);
    VideoCloudOperation<void> deleteHistory();
    VideoCloudOperation<void> signOutNow();
    SettingsStore &lockStore() const;

    void setNeedsSecurityVerification(bool value);
    void setUser(const std::optional<VideoCloudUser> &user);
    void setPartition(const VideoCloudPartition &partition);
    void setMessage(const QString &message);
    void setRestoring(bool value);
    void setActiveOwner();

    bool m_needsSecurityVerification = false;
    std::optional<VideoCloudUser> m_user;
    VideoCloudPartition m_partition;
    bool m_working = false;
    bool m_syncing = false;
    quint64 m_syncingOwner = 0;
    QString m_message;
    std::shared_ptr<VideoCloudTokenVault> m_vault;
    std::shared_ptr<VideoCloudAPI> m_api;
    QString m_file;
    SettingsStore *m_supportDefaults;
    VideoCloudDiskState m_disk;
    bool m_stateFileUntouchable = false;
    std::optional<QString> m_token;
    qint64 m_generation = 0;
    bool m_restoring = false;
    bool m_started = false;
    bool m_automaticSync = true;
    std::shared_ptr<SyncRun> m_syncTask;
    quint64 m_lastSyncRun = 0;
    QTimer m_timer;
    bool m_monitoring = false;
    std::optional<VideoCloudBrowserAttempt> m_attempt;
    QNetworkAccessManager *m_requests = nullptr; // account-settings requests
    VideoCloudHistoryModel *m_historyModel = nullptr;
    VideoCloudCoroutineScope m_scope{this};
};
