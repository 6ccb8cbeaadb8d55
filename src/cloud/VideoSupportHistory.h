#pragma once

#include "VideoCloudRecords.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <optional>

class SettingsStore;

// The sent support-ticket history in the settings store: the one reader and the one writer of its keys,
// used by the support form and by the account's support-history sync alike, so both read and write the
// same JSON the same way.
namespace VideoSupportHistory {

inline constexpr auto HistoryKey = "video.support.sentHistory";
inline constexpr auto OwnersKey = "video.support.ticketOwners";
inline constexpr auto ActiveOwnerKey = "video.support.activeOwner";
inline constexpr auto ConfirmedKeyPrefix = "video.support.confirmed.";

// The stored bytes: a UTF-8 JSON array of tickets, read as a whole (one bad element fails it all).
std::optional<QList<VideoAccountSupportTicket>> decode(const QByteArray &bytes);
QByteArray encode(const QList<VideoAccountSupportTicket> &tickets);

// The stored history; absent or unreadable reads as empty.
QList<VideoAccountSupportTicket> load(const SettingsStore &store);
// Stores the history. Stored bytes that cannot be read are first copied to "Unreadable Support History
// <time>.json" in the application's data folder; when that copy fails nothing is written and the result
// is false, so no earlier ticket is ever lost unread.
bool save(SettingsStore &store, const QList<VideoAccountSupportTicket> &tickets);
// Removes the history, under the same rule.
bool clear(SettingsStore &store);

// Ticket id (canonical upper-case UUID text) → owning user id; absent, or holding anything but texts,
// reads as empty.
QVariantMap loadOwners(const SettingsStore &store);

} // namespace VideoSupportHistory
