// The history sync run: upload the offline queue in batches, mirror the cloud history and totals, then
// exchange the support tickets.
#include "VideoCloudAccount.h"

#include <QSet>

namespace {

constexpr qsizetype batchSize = 25;
constexpr int maximumUploads = 4;

const QString mismatchText = QStringLiteral("Account mismatch. Sign out and try again.");
const QString queuedText = QStringLiteral("Offline items queued for the next sync.");
const QString upToDateText = QStringLiteral("Cloud history is up to date.");
const QString secondFactorText = QStringLiteral("Enter your authenticator or recovery code to resume cloud sync.");
const QString unavailablePrefix =
    QStringLiteral("Sync unavailable. Metadata is queued locally and will retry automatically. ");
const QString expiredText = QStringLiteral("Your Tavrin session expired. Sign in again to resume the saved queue.");

} // namespace

void VideoCloudAccount::scheduleSync()
{
    if (!m_automaticSync || !m_user || !m_token || m_syncing)
        return;
    // The previous run is not cancelled: it has ended, or it waits for a result it will drop.
    m_syncTask = std::make_shared<SyncRun>(SyncRun{++m_lastSyncRun, false});
    sync(m_syncTask);
}

bool VideoCloudAccount::sameAccount(qint64 generation, const QString &userID) const
{
    return m_generation == generation && m_user && m_user->id == userID;
}

void VideoCloudAccount::takeSyncing(const SyncRun &run)
{
    m_syncing = true;
    m_syncingOwner = run.id;
    emit syncingChanged();
}

void VideoCloudAccount::releaseSyncing(const SyncRun &run)
{
    if (m_syncing && m_syncingOwner == run.id)
        setSyncing(false);
}

VideoCloudOperation<void> VideoCloudAccount::sync(std::shared_ptr<SyncRun> run)
{
    if (!m_token || !m_user || m_syncing)
        co_return;
    const QString token = *m_token;
    const QString userID = m_user->id;
    const qint64 generation = m_generation;
    takeSyncing(*run);

    // Whether the account changed hands while a request was under way; the reply is then dropped, and
    // the flag goes back only if this run still holds it.
    const auto handedOver = [&] {
        if (m_generation == generation && m_user && m_user->id == userID && !run->cancelled)
            return false;
        releaseSyncing(*run);
        return true;
    };

    std::optional<VideoCloudError> failure;
    for (int uploads = 0; !failure;) {
        const QList<VideoCloudItem> batch = m_partition.pending.mid(0, batchSize);
        auto uploading = m_scope.wait(m_api->sync(token, batch, std::nullopt));
        const VideoCloudResult<VideoCloudSyncReply> reply = co_await uploading;
        if (!reply.ok()) {
            failure = reply.error();
            break;
        }
        if (handedOver())
            co_return;
        if (reply.value().user.id != userID) {
            failure = VideoCloudError::failure(mismatchText);
            break;
        }

        setUser(reply.value().user);
        QSet<QString> acceptedByService;
        for (const QString &id : reply.value().accepted)
            acceptedByService.insert(id.toLower());
        QSet<QUuid> accepted;
        for (const VideoCloudItem &item : batch) {
            if (acceptedByService.contains(item.id.toString(QUuid::WithoutBraces).toLower()))
                accepted.insert(item.id);
        }
        // Items queued while the request was under way stay, in their order.
        VideoCloudPartition merged = m_partition;
        merged.pending.removeIf([&](const VideoCloudItem &item) { return accepted.contains(item.id); });
        merged.items = reply.value().items;
        merged.totalCount = reply.value().totalCount;
        merged.totalBytes = reply.value().totalBytes;
        merged.lastSync = reply.value().syncedAt;
        setPartition(merged);

        QSet<QString> cursors;
        std::optional<QString> cursor = reply.value().nextCursor;
        while (cursor && !cursors.contains(*cursor) && cursors.size() < maximumHistoryPages) {
            cursors.insert(*cursor);
            auto paging = m_scope.wait(m_api->sync(token, {}, cursor));
            const VideoCloudResult<VideoCloudSyncReply> page = co_await paging;
            if (!page.ok()) {
                failure = page.error();
                break;
            }
            if (handedOver())
                co_return;
            if (page.value().user.id != userID) {
                failure = VideoCloudError::unauthorized();
                break;
            }
            VideoCloudPartition paged = m_partition;
            paged.items += page.value().items;
            setPartition(paged);
            cursor = page.value().nextCursor;
        }
        if (failure)
            break;

        if (const auto written = persist(); !written.ok()) {
            failure = written.error();
            break;
        }
        setMessage(m_partition.pending.isEmpty() ? upToDateText : queuedText);
        // A round in which nothing was accepted ends the uploads, so a refused queue is not re-sent.
        if (m_partition.pending.isEmpty() || accepted.isEmpty() || ++uploads >= maximumUploads)
            break;
    }

    if (!failure) {
        auto exchanging = m_scope.wait(syncSupportHistory(token, userID, generation, run).future());
        const VideoCloudResult<void> support = co_await exchanging;
        if (!support.ok())
            failure = support.error();
    }
    if (failure) {
        auto handling = m_scope.wait(handleSyncFailure(*failure, userID, generation, run).future());
        co_await handling;
    } else {
        releaseSyncing(*run);
    }
}

VideoCloudOperation<void> VideoCloudAccount::handleSyncFailure(VideoCloudError error, QString userID,
                                                               qint64 generation, std::shared_ptr<SyncRun> run)
{
    if (run->cancelled || error.is(VideoCloudError::Kind::Cancelled)) {
        releaseSyncing(*run);
        co_return;
    }
    if (error.is(VideoCloudError::Kind::MFARequired)) {
        // Marks the account the request was made for, and no other (nor a signed-out one).
        if (m_user && m_user->id == userID) {
            setNeedsSecurityVerification(true);
            setMessage(secondFactorText);
        }
        releaseSyncing(*run);
        co_return;
    }
    if (m_generation != generation) {
        releaseSyncing(*run);
        co_return;
    }
    if (!error.is(VideoCloudError::Kind::Unauthorized)) {
        setMessage(unavailablePrefix + error.description());
        releaseSyncing(*run);
        co_return;
    }

    // The session has expired. The state file is left as it is, so the stored partition keeps the
    // queue for the next sign-in of this account.
    auto removing = m_scope.wait(m_vault->remove());
    co_await removing;
    if (m_generation != generation) {
        // Someone signed in or out while the session was being removed; theirs is the newer state.
        releaseSyncing(*run);
        co_return;
    }
    clearSession();
    ++m_generation;
    setSyncing(false);
    setMessage(expiredText);
}
