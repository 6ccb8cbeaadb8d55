// Signing out, deleting the cloud history, and the login-device list.
#include "VideoCloudAccount.h"

#include "SettingsStore.h"

#include <QSet>

namespace {

const QString signedOutText = QStringLiteral("Signed out. Local downloads are unchanged.");
const QString deletedText = QStringLiteral("Cloud history deleted. Local media files are unchanged.");

} // namespace

QFuture<void> VideoCloudAccount::deleteCloudHistory()
{
    return deleteHistory().future();
}

VideoCloudOperation<void> VideoCloudAccount::deleteHistory()
{
    if (!m_token || !m_user || m_syncing)
        co_return;
    const QString token = *m_token;
    const QString userID = m_user->id;
    const qint64 generation = m_generation;
    // The deletion holds `syncing` the way a sync run does, so no run starts meanwhile and the flag
    // goes back when it ends, whatever happened to the account in between.
    const auto run = std::make_shared<SyncRun>(SyncRun{++m_lastSyncRun, false});
    takeSyncing(*run);
    QSet<QUuid> pendingAtStart;
    for (const VideoCloudItem &item : std::as_const(m_partition.pending))
        pendingAtStart.insert(item.id);

    auto deleting = m_scope.wait(m_api->deleteHistory(token));
    const VideoCloudResult<void> deleted = co_await deleting;
    if (deleted.ok()) {
        if (sameAccount(generation, userID)) {
            // Downloads saved while the deletion ran were never part of what the user deleted.
            VideoCloudPartition emptied;
            for (const VideoCloudItem &item : std::as_const(m_partition.pending)) {
                if (!pendingAtStart.contains(item.id))
                    emptied.pending.append(item);
            }
            setPartition(emptied);
            const VideoCloudResult<void> written = persist();
            setMessage(written.ok() ? deletedText : written.error().description());
        }
    } else if (m_generation == generation) {
        setMessage(deleted.error().description());
    }
    releaseSyncing(*run);
}

QFuture<void> VideoCloudAccount::signOut()
{
    return signOutNow().future();
}

VideoCloudOperation<void> VideoCloudAccount::signOutNow()
{
    ++m_generation;
    auto removing = m_scope.wait(m_vault->remove());
    const VideoCloudResult<void> removed = co_await removing;
    if (!removed.ok()) {
        // Still signed in; only what was in flight is dropped.
        setMessage(removed.error().description());
        co_return;
    }
    ++m_generation;
    const std::optional<QString> token = m_token;
    if (m_syncTask)
        m_syncTask->cancelled = true;
    setSyncing(false);
    setWorking(false);
    m_attempt.reset();
    setNeedsSecurityVerification(false);
    // Stores the account's partition, pending queue included, for its next sign-in here.
    (void)persist();
    clearSession();
    // The signed-out state; a failed write is not reported, the sign-out holds all the same.
    (void)persist();
    setMessage(signedOutText);
    if (token)
        logoutInBackground(m_api, *token);
}

QFuture<void> VideoCloudAccount::logoutInBackground(std::shared_ptr<VideoCloudAPI> api, const QString &token)
{
    QFuture<void> logout = api->logout(token);
    return logout.then([api] {});
}

QFuture<VideoCloudResult<QList<VideoLoginDevice>>>
VideoCloudAccount::loginActivity(bool signOutOthers, const std::optional<QString> &device)
{
    if (!m_token)
        return QtFuture::makeReadyFuture(VideoCloudResult<QList<VideoLoginDevice>>(VideoCloudError::unauthorized()));
    return m_api->loginActivity(*m_token, signOutOthers, device);
}
