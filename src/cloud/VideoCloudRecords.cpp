/*
 * Converts the account's records between C++ values and JSON, and supplies helpers for providers,
 * tokens, hashes, text lengths and source links. Each fromJson() refuses anything but an object,
 * runs one VideoCloudJsonReader through the fields and ends in finish(), so one bad field rejects
 * the whole record with the first error met. Lists and nested records pass their errors up into
 * the outer reader with fail(). toJson() writes the same keys and leaves an unset optional out,
 * which reads back as absent.
 */
#include "VideoCloudRecords.h"

#include "VideoCloudCrypto.h"
#include "VideoCloudJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTextBoundaryFinder>

using namespace VideoCloudJson;

namespace {

// Has to follow the last read. After a failure the remaining fields hold empty values, and this
// test is what keeps such a half-filled record from the caller.
template <typename T>
VideoCloudResult<T> finish(const VideoCloudJsonReader &reader, T value)
{
    if (!reader.ok())
        return reader.error();
    return value;
}

// A list of records under key; one bad element fails the list.
template <typename T>
QList<T> recordList(VideoCloudJsonReader &reader, const QString &key)
{
    QList<T> result;
    for (const QJsonValue &element : reader.array(key)) {
        auto record = T::fromJson(element);
        if (!record.ok()) {
            reader.fail(record.error());
            return {};
        }
        result.append(std::move(record.value()));
    }
    return result;
}

// Stops if this read or an earlier field has failed, since object() then returns an empty object
// that says nothing about the record. T must be default-constructible for the empty result.
template <typename T>
T nested(VideoCloudJsonReader &reader, const QString &key)
{
    const QJsonObject object = reader.object(key);
    if (!reader.ok())
        return {};
    auto record = T::fromJson(object);
    if (!record.ok()) {
        reader.fail(record.error());
        return {};
    }
    return record.value();
}

template <typename T>
QJsonArray jsonList(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(record.toJson());
    return array;
}

} // namespace

// MARK: VideoCloudItem

QJsonObject VideoCloudItem::toJson() const
{
    QJsonObject object{{"i", uuidText(id)}, {"t", title}, {"u", linkText(source)},
                       {"f", format},       {"b", bytes}, {"d", downloadedAt}};
    if (thumbnail)
        object.insert("h", linkText(*thumbnail));
    return object;
}

VideoCloudResult<VideoCloudItem> VideoCloudItem::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    VideoCloudItem item;
    item.id = reader.uuid("i");
    item.title = reader.text("t");
    item.source = reader.link("u");
    item.thumbnail = reader.optionalLink("h");
    item.format = reader.text("f");
    item.bytes = reader.int64("b");
    // The date is carried as text in both directions and only its JSON type is checked here; code
    // that needs a real date has to parse it and handle a failure.
    item.downloadedAt = reader.text("d");
    return finish(reader, item);
}

// MARK: VideoCloudUser

QJsonObject VideoCloudUser::toJson() const
{
    return {{"id", id}, {"name", name}, {"email", email}};
}

VideoCloudResult<VideoCloudUser> VideoCloudUser::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    VideoCloudUser user;
    user.id = reader.text("id");
    user.name = reader.text("name");
    user.email = reader.text("email");
    return finish(reader, user);
}

// MARK: VideoCloudAuthReply

QJsonObject VideoCloudAuthReply::toJson() const
{
    return {{"token", token}, {"user", user.toJson()}, {"expiresAt", expiresAt}};
}

VideoCloudResult<VideoCloudAuthReply> VideoCloudAuthReply::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    VideoCloudAuthReply reply;
    reply.token = reader.text("token");
    reply.user = nested<VideoCloudUser>(reader, "user");
    reply.expiresAt = reader.text("expiresAt");
    return finish(reader, reply);
}

// MARK: VideoCloudSyncReply

QJsonObject VideoCloudSyncReply::toJson() const
{
    QJsonObject object{{"user", user.toJson()},
                       {"items", jsonList(items)},
                       {"accepted", QJsonArray::fromStringList(accepted)},
                       {"totalCount", totalCount},
                       {"totalBytes", totalBytes},
                       {"syncedAt", syncedAt}};
    if (nextCursor)
        object.insert("nextCursor", *nextCursor);
    return object;
}

VideoCloudResult<VideoCloudSyncReply> VideoCloudSyncReply::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    VideoCloudSyncReply reply;
    reply.user = nested<VideoCloudUser>(reader, "user");
    reply.items = recordList<VideoCloudItem>(reader, "items");
    // These stay plain texts, without the UUID check that item ids go through.
    reply.accepted = reader.textList("accepted");
    reply.totalCount = reader.int64("totalCount");
    reply.totalBytes = reader.int64("totalBytes");
    reply.syncedAt = reader.text("syncedAt");
    // A missing or null cursor is a valid reply and leaves nextCursor unset; a cursor that is not
    // text fails the reply.
    reply.nextCursor = reader.optionalText("nextCursor");
    return finish(reader, reply);
}

// MARK: VideoCloudPartition

QJsonObject VideoCloudPartition::toJson() const
{
    QJsonObject object{{"pending", jsonList(pending)},
                       {"items", jsonList(items)},
                       {"totalCount", totalCount},
                       {"totalBytes", totalBytes}};
    if (lastSync)
        object.insert("lastSync", *lastSync);
    return object;
}

VideoCloudResult<VideoCloudPartition> VideoCloudPartition::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    VideoCloudPartition partition;
    partition.pending = recordList<VideoCloudItem>(reader, "pending");
    partition.items = recordList<VideoCloudItem>(reader, "items");
    partition.totalCount = reader.int64("totalCount");
    partition.totalBytes = reader.int64("totalBytes");
    partition.lastSync = reader.optionalText("lastSync");
    return finish(reader, partition);
}

// MARK: VideoCloudDiskState

QJsonObject VideoCloudDiskState::toJson() const
{
    QJsonObject partitionObject;
    for (auto it = partitions.cbegin(); it != partitions.cend(); ++it)
        partitionObject.insert(it.key(), it.value().toJson());
    QJsonObject object{{"partitions", partitionObject}};
    if (user)
        object.insert("user", user->toJson());
    return object;
}

VideoCloudResult<VideoCloudDiskState> VideoCloudDiskState::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    const QJsonObject object = value.toObject();
    VideoCloudJsonReader reader(object);
    VideoCloudDiskState state;
    // nested() would record a missing or null user as a failure, though a state without a user is
    // valid, so the key is inspected first. A user that is present but malformed still fails the
    // state.
    const QJsonValue userValue = object.value("user");
    if (!userValue.isUndefined() && !userValue.isNull())
        state.user = nested<VideoCloudUser>(reader, "user");
    const QJsonObject partitionObject = reader.object("partitions");
    // One bad partition rejects the whole state, not just itself, and reader.ok() ends the loop at
    // that point. If "partitions" itself could not be read, the object is empty and the loop does
    // nothing.
    for (auto it = partitionObject.begin(); reader.ok() && it != partitionObject.end(); ++it) {
        auto partition = VideoCloudPartition::fromJson(it.value());
        if (!partition.ok())
            reader.fail(partition.error());
        else
            state.partitions.insert(it.key(), partition.value());
    }
    return finish(reader, state);
}

// MARK: VideoAccountSupportTicket

QDateTime VideoAccountSupportTicket::sentDate() const
{
    // A sentAt of 0 is 2001-01-01 00:00:00 UTC, and extreme values are clamped to years 1 to 9999.
    // Only the returned date is clamped; toJson() still writes the stored number.
    return dateFromReferenceSeconds(sentAt);
}

QJsonObject VideoAccountSupportTicket::toJson() const
{
    QJsonObject object{{"id", uuidText(id)},   {"title", title}, {"sentAt", sentAt},
                       {"preview", preview},   {"email", email}, {"photoCount", photoCount}};
    if (message)
        object.insert("message", *message);
    return object;
}

VideoCloudResult<VideoAccountSupportTicket> VideoAccountSupportTicket::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    VideoCloudJsonReader reader(value.toObject());
    VideoAccountSupportTicket ticket;
    ticket.id = reader.uuid("id");
    ticket.title = reader.text("title");
    // May have a fraction, unlike photoCount, which has to be a whole number.
    ticket.sentAt = reader.number("sentAt");
    ticket.preview = reader.text("preview");
    ticket.email = reader.text("email");
    ticket.photoCount = reader.int64("photoCount");
    ticket.message = reader.optionalText("message");
    return finish(reader, ticket);
}

// MARK: functions

const QList<VideoCloudProvider> &VideoCloudProviders::allCases()
{
    // fromRawValue() searches this list, so a provider missing from it is not recognised. A new
    // one also needs its own branch in rawValue() and title(), whose two-way choices would treat
    // it as facebook.
    static const QList<VideoCloudProvider> cases{VideoCloudProvider::google, VideoCloudProvider::facebook};
    return cases;
}

QString VideoCloudProviders::rawValue(VideoCloudProvider provider)
{
    return provider == VideoCloudProvider::google ? QStringLiteral("google") : QStringLiteral("facebook");
}

// The comparison is exact: "google" is found, "Google" is not.
std::optional<VideoCloudProvider> VideoCloudProviders::fromRawValue(const QString &raw)
{
    for (const VideoCloudProvider provider : allCases()) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

QString VideoCloudProviders::title(VideoCloudProvider provider)
{
    return provider == VideoCloudProvider::google ? QStringLiteral("Continue with Google")
                                                  : QStringLiteral("Continue with Facebook");
}

// 32 random bytes become 64 hex digits. When no random bytes are to be had there is no token at
// all, so callers must handle the empty result.
std::optional<QString> randomHexToken()
{
    const std::optional<QByteArray> bytes = VideoCloudCrypto::randomBytes(32);
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(bytes->toHex());
}

// Gives 64 lower-case hex digits for input of any size, empty input included.
QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Counts grapheme clusters, so "e" followed by a combining accent is 1. Counting stops at limit,
// which bounds the work on long texts; a result equal to limit thus means "at least that many". To
// learn whether a text exceeds n, pass n + 1, as cloudItemSourceURL() does.
qsizetype userPerceivedLength(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count < limit && finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString userPerceivedPrefix(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        // end moves only from boundary to boundary, so the cut cannot split a surrogate pair or
        // part an accent from its letter. If the text runs out first, end is already its full
        // length and the whole text is returned; a count of 0 gives an empty text.
        end = next;
    }
    return text.left(end);
}

// Accepts only absolute http or https links with a host and no user part. The checks need both
// forms of the input: the parsed URL for scheme and host, the raw text for what parsing does not
// keep.
std::optional<QUrl> cloudItemSourceURL(const QString &text)
{
    // Measured in user-perceived characters: 1500 symbols of two UTF-16 units each are 3000 units
    // long, yet count as 1500 and pass this test.
    constexpr qsizetype maximum = 2048;
    // Every user-perceived character is at least one UTF-16 unit, so short texts need no counting.
    if (text.size() > maximum && userPerceivedLength(text, maximum + 1) > maximum)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    // An "@" in the authority is a user part, even an empty one that the parser would drop.
    const qsizetype authorityStart = text.indexOf(QLatin1String("//"));
    if (authorityStart < 0)
        return std::nullopt;
    qsizetype authorityEnd = text.size();
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(end, authorityStart + 2);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    if (text.mid(authorityStart + 2, authorityEnd - authorityStart - 2).contains(QLatin1Char('@'))
        || !url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    return url;
}
