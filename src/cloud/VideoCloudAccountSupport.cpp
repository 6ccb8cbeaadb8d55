// The exchange of sent support tickets with the service, at the end of every successful history sync.
// The history lives in the settings store, shared with the support-ticket form, which follows its changes.
#include "VideoCloudAccount.h"

#include "SettingsStore.h"
#include "VideoCloudJson.h"
#include "VideoSupportHistory.h"

#include <algorithm>
#include <set>

namespace {

const QString historyKey = QLatin1String(VideoSupportHistory::HistoryKey);
const QString ownersKey = QLatin1String(VideoSupportHistory::OwnersKey);
const QString confirmedPrefix = QLatin1String(VideoSupportHistory::ConfirmedKeyPrefix);

std::set<QString> readConfirmed(const SettingsStore &store, const QString &key)
{
    const QStringList list = store.stringListValue(key);
    return {list.cbegin(), list.cend()};
}

QString idText(const VideoAccountSupportTicket &ticket)
{
    return VideoCloudJson::uuidText(ticket.id);
}

} // namespace

void VideoCloudAccount::SupportTicketIndex::put(const VideoAccountSupportTicket &ticket)
{
    const auto at = positions.constFind(ticket.id);
    if (at != positions.cend()) {
        tickets[*at] = ticket;
        return;
    }
    positions.insert(ticket.id, tickets.size());
    tickets.append(ticket);
}

VideoCloudAccount::SupportTicketIndex
VideoCloudAccount::indexSupportTicketsByID(const QList<VideoAccountSupportTicket> &tickets)
{
    SupportTicketIndex index;
    for (const VideoAccountSupportTicket &ticket : tickets) {
        if (!index.positions.contains(ticket.id))
            index.put(ticket);
    }
    return index;
}

QList<VideoAccountSupportTicket> VideoCloudAccount::loadSentSupportTickets(const QString &key) const
{
    const QVariant value = m_supportDefaults->value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    return VideoSupportHistory::decode(value.toByteArray()).value_or(QList<VideoAccountSupportTicket>());
}

VideoCloudOperation<VideoCloudResult<void>>
VideoCloudAccount::syncSupportHistory(QString token, QString userID, qint64 generation, std::shared_ptr<SyncRun> run)
{
    const auto mayGoOn = [&] { return sameAccount(generation, userID) && !run->cancelled; };
    SettingsStore &store = *m_supportDefaults;
    const QString confirmedKey = confirmedPrefix + userID;

    QVariantMap owners = VideoSupportHistory::loadOwners(store);
    const QList<VideoAccountSupportTicket> history = loadSentSupportTickets(historyKey);
    bool claimed = false;
    for (const VideoAccountSupportTicket &ticket : history) {
        if (!owners.contains(idText(ticket))) {
            owners.insert(idText(ticket), userID);
            claimed = true;
        }
    }
    if (claimed)
        store.setValue(ownersKey, owners);
    std::set<QString> confirmed = readConfirmed(store, confirmedKey);
    QList<VideoAccountSupportTicket> pending;
    for (const VideoAccountSupportTicket &ticket : history) {
        if (owners.value(idText(ticket)).toString() == userID && !confirmed.contains(idText(ticket)))
            pending.append(ticket);
    }

    // Stores what one reply brings; false when the run is to end without error.
    const auto process = [&](const VideoCloudSupportSyncResult &reply,
                             const QList<VideoAccountSupportTicket> &batch) -> VideoCloudResult<bool> {
        if (!mayGoOn())
            return false;
        if (reply.userID != userID)
            return VideoCloudError::failure(VideoCloudText::supportAccountMismatch);
        QSet<QString> accepted;
        for (const QString &text : reply.accepted) {
            if (const auto id = VideoCloudJson::parseUuid(text))
                accepted.insert(VideoCloudJson::uuidText(*id));
        }
        for (const VideoAccountSupportTicket &ticket : batch) {
            if (accepted.contains(idText(ticket)))
                confirmed.insert(idText(ticket));
        }
        const QList<VideoAccountSupportTicket> stored = loadSentSupportTickets(historyKey);
        SupportTicketIndex index = indexSupportTicketsByID(stored);
        for (const VideoAccountSupportTicket &ticket : reply.tickets) {
            const QVariant owner = owners.value(idText(ticket));
            if (owner.isValid() && owner.toString() != userID)
                continue; // another account's ticket
            owners.insert(idText(ticket), userID);
            index.put(ticket);
            confirmed.insert(idText(ticket));
        }
        QList<VideoAccountSupportTicket> merged = index.tickets;
        std::stable_sort(merged.begin(), merged.end(),
                         [](const auto &a, const auto &b) { return a.sentAt > b.sentAt; });
        // Unreadable stored bytes are kept aside before the first write over them; when that is
        // impossible the history is left as it is and the next sync tries again.
        if (merged != stored)
            VideoSupportHistory::save(store, merged);
        if (owners != VideoSupportHistory::loadOwners(store))
            store.setValue(ownersKey, owners);
        if (confirmed != readConfirmed(store, confirmedKey))
            store.setValue(confirmedKey, QStringList(confirmed.cbegin(), confirmed.cend()));
        return true;
    };

    const qsizetype passes = std::max<qsizetype>(1, pending.size());
    for (qsizetype pass = 0; pass < passes; ++pass) {
        if (!mayGoOn())
            co_return {};
        const QList<VideoAccountSupportTicket> batch =
            pass < pending.size() ? QList<VideoAccountSupportTicket>{pending[pass]} : QList<VideoAccountSupportTicket>{};
        QSet<QString> followed;
        std::optional<QString> cursor;
        // Like a history round, at most so many pages after the first: a service that keeps handing out
        // new cursors cannot hold the sync forever.
        for (bool first = true;
             first || (cursor && !followed.contains(*cursor) && followed.size() < maximumHistoryPages);
             first = false) {
            if (cursor)
                followed.insert(*cursor);
            auto sending = m_scope.wait(m_api->syncSupportTickets(token, first ? batch : QList<VideoAccountSupportTicket>(), cursor));
            const VideoCloudResult<VideoCloudSupportSyncResult> reply = co_await sending;
            if (!reply.ok())
                co_return reply.error();
            const VideoCloudResult<bool> goOn = process(reply.value(), batch);
            if (!goOn.ok())
                co_return goOn.error();
            if (!goOn.value())
                co_return {};
            cursor = reply.value().nextCursor;
        }
        // A ticket the service did not take ends the run; the later ones wait for a later sync.
        if (!batch.isEmpty() && !confirmed.contains(idText(batch.first())))
            co_return {};
    }
    co_return {};
}
