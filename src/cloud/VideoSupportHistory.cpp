/*
 * Keeps the sent support tickets as one JSON array under a settings key and reads the map of
 * ticket owners. Reading is all or nothing: decode gives nothing for a single bad ticket, and load
 * turns that into an empty list. Because an empty list may therefore hide stored data, save and
 * clear first go through keepUnreadable, which copies such data to a file. They change the stored
 * value only after that step succeeds.
 */
#include "VideoSupportHistory.h"

#include "AppPaths.h"
#include "SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSupportHistory, "tavrin.support.history")

namespace VideoSupportHistory {

namespace {

// The stored value's bytes, when it is not a readable history.
std::optional<QByteArray> unreadableBytes(const SettingsStore &store)
{
    if (!store.contains(QLatin1String(HistoryKey)))
        return std::nullopt;
    const QVariant value = store.value(QLatin1String(HistoryKey));
    if (value.typeId() == QMetaType::QByteArray) {
        // The test is the same decode that load uses, so whatever load would show as empty because
        // of bad bytes is what gets copied aside.
        if (decode(value.toByteArray()))
            return std::nullopt;
        return value.toByteArray();
    }
    // Not bytes at all (a hand edit): keep what it holds as text.
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    return value.toString().toUtf8();
}

// True means the stored value may be overwritten: it is absent, it is readable, or a copy of it
// has been written. False tells save and clear to leave the setting alone.
bool keepUnreadable(const SettingsStore &store)
{
    const auto bytes = unreadableBytes(store);
    if (!bytes)
        return true;
    QString error;
    const QString file = AppPaths::keepUnreadableCopy(QStringLiteral("Unreadable Support History"), *bytes, &error);
    if (file.isEmpty()) {
        qCWarning(lcSupportHistory) << "The stored support history could not be read nor kept aside; it is left"
                                       " as it is:" << error;
        return false;
    }
    qCInfo(lcSupportHistory) << "Kept the unreadable support history in" << file;
    return true;
}

} // namespace

std::optional<QList<VideoAccountSupportTicket>> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An empty array is a valid history and gives an empty list, unlike bytes that are not JSON or
    // hold an object, which give nothing.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<VideoAccountSupportTicket> tickets;
    for (const QJsonValue &element : document.array()) {
        const auto ticket = VideoAccountSupportTicket::fromJson(element);
        if (!ticket.ok())
            return std::nullopt;
        tickets.append(ticket.value());
    }
    return tickets;
}

QByteArray encode(const QList<VideoAccountSupportTicket> &tickets)
{
    QJsonArray array;
    for (const VideoAccountSupportTicket &ticket : tickets)
        array.append(ticket.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<VideoAccountSupportTicket> load(const SettingsStore &store)
{
    const QVariant value = store.value(QLatin1String(HistoryKey));
    // A value of another type is not converted here; it reads as empty and stays stored until save
    // or clear has copied it.
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    return decode(value.toByteArray()).value_or(QList<VideoAccountSupportTicket>());
}

bool save(SettingsStore &store, const QList<VideoAccountSupportTicket> &tickets)
{
    if (!keepUnreadable(store))
        return false;
    // The result also reports whether the settings store took the value, so false can come from
    // either step.
    return store.setValue(QLatin1String(HistoryKey), encode(tickets));
}

bool clear(SettingsStore &store)
{
    if (!keepUnreadable(store))
        return false;
    store.remove(QLatin1String(HistoryKey));
    return true;
}

QVariantMap loadOwners(const SettingsStore &store)
{
    const QVariant value = store.value(QLatin1String(OwnersKey));
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap owners = value.toMap();
    for (const QVariant &owner : owners) {
        // One owner that is not text empties the whole map, so callers can take each value they
        // get as a string.
        if (owner.typeId() != QMetaType::QString)
            return {};
    }
    return owners;
}

} // namespace VideoSupportHistory
