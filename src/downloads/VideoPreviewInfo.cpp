/*
 * Turns the JSON of a probe or an oEmbed reply into preview items, treating a member of the wrong
 * type like one that is absent. previewItemsFromInfo brings playlists and single videos to one
 * list and hands each object to previewItemFromEntry, which insists on a title and fills the other
 * fields through fallbacks. The index set there is what quickPlaylistEstimate matches its
 * selection against. No state is kept between calls.
 */
#include "VideoPreviewInfo.h"

#include "FormatSupport.h"
#include "VideoPlaylistProgress.h"
#include "VideoSiteLinks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>

namespace {

// An empty string counts as present, so it also stops a fallback from going on to the next member;
// a missing member, null or a number gives none.
std::optional<QString> textMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Only http and https links are kept: a thumbnail link is fetched, and other schemes could reach local
// files or other programs.
std::optional<QUrl> webLink(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool isPlaylistLink(const QUrl &url)
{
    if (url.path() == QLatin1String("/playlist"))
        return true;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyEncoded))
        if (item.first == QLatin1String("list"))
            return true;
    return false;
}

bool isDirectMediaLink(const QUrl &url)
{
    return hasPlayableExtension(url);
}

QString mediaIdentifier(const QJsonObject &entry, const QString &id)
{
    // "ie_key" wins over "extractor_key". The id keeps its case because two ids may differ in case
    // alone.
    const QString extractor = textMember(entry, "ie_key")
                                  .value_or(textMember(entry, "extractor_key").value_or(QStringLiteral("media")));
    return extractor.toLower() + u':' + id;
}

// `offset` is the entry's zero-based place in the probe, used for the index when the entry names
// no usable one.
std::optional<VideoPreviewItem> previewItemFromEntry(int offset, const QJsonObject &entry)
{
    const std::optional<QString> title = textMember(entry, "title");
    if (!title || title->isEmpty())
        return std::nullopt;
    VideoPreviewItem item;
    item.title = *title;

    std::optional<QString> thumbnail = textMember(entry, "thumbnail");
    // The list is read only when "thumbnail" is not text, and only its last element is tried. A
    // text "thumbnail" that webLink rejects leaves the item without one.
    if (!thumbnail) {
        const QJsonArray thumbnails = entry.value(QLatin1String("thumbnails")).toArray();
        if (!thumbnails.isEmpty() && thumbnails.last().isObject())
            thumbnail = textMember(thumbnails.last().toObject(), "url");
    }
    item.thumbnail = webLink(thumbnail);

    const QJsonValue index = entry.value(QLatin1String("playlist_index"));
    const double indexNumber = index.toDouble();
    // Just whole numbers are taken, and the bound keeps the cast within int. At offset 4, a
    // playlist_index of 7 gives 7, while 2.5 or the text "7" gives 5.
    item.index = index.isDouble() && indexNumber == std::floor(indexNumber) && std::abs(indexNumber) < 1e9
                     ? int(indexNumber)
                     : offset + 1;

    const QJsonValue duration = entry.value(QLatin1String("duration"));
    if (duration.isDouble() && std::isfinite(duration.toDouble()) && duration.toDouble() >= 0)
        item.duration = duration.toDouble();

    item.uploader = textMember(entry, "uploader");
    if (!item.uploader)
        item.uploader = textMember(entry, "channel");
    item.source = textMember(entry, "webpage_url");
    if (!item.source)
        item.source = textMember(entry, "url");
    if (item.source)
        item.source = withoutSmuggledData(*item.source);
    if (const auto id = textMember(entry, "id"))
        item.mediaID = mediaIdentifier(entry, *id);
    return item;
}

QList<VideoPreviewItem> previewItemsFromInfo(const QByteArray &probeJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(probeJson);
    if (!document.isObject())
        return {};
    const QJsonObject root = document.object();
    const QJsonValue entries = root.value(QLatin1String("entries"));
    QList<QJsonValue> list;
    // An "entries" array, even an empty one, is used as it is. Without one the root is the single
    // entry at offset 0, so its fallback index is 1.
    if (entries.isArray()) {
        const QJsonArray array = entries.toArray();
        list = QList<QJsonValue>(array.begin(), array.end());
    } else {
        list = {root};
    }
    QList<VideoPreviewItem> items;
    QSet<int> seen;
    for (qsizetype offset = 0; offset < list.size(); ++offset) {
        if (!list[offset].isObject())
            continue;
        // The offset counts skipped entries too: with a null at offset 1, the entry after it still
        // falls back to index 3.
        const auto item = previewItemFromEntry(int(offset), list[offset].toObject());
        // Indexes stay unique in the result, so a set of indexes selects items without ambiguity.
        if (!item || seen.contains(item->index))
            continue;
        seen.insert(item->index);
        items.append(*item);
    }
    return items;
}

QString formatCacheKey(const QString &link, std::optional<int> index)
{
    return index ? link + QStringLiteral("#playlist-item-") + QString::number(*index) : link;
}

std::optional<VideoFormatEstimate> quickPlaylistEstimate(const QList<VideoPreviewItem> &items,
                                                         const QSet<int> &selected, const QString &preset)
{
    double total = 0;
    // An item without a duration adds nothing, so the total can be 0 or less than the real length.
    for (const VideoPreviewItem &item : items)
        if (selected.contains(item.index) && item.duration)
            total += *item.duration;
    return quickEstimateBytes(total, preset);
}

std::optional<qint64> contentLengthValue(const QByteArray &header)
{
    // The copy without its sign serves the digit check only; the whole header is parsed below. So
    // "+120" gives 120, "-5" parses but fails the lower bound, and "12 " is refused for its space.
    QByteArray digits = header;
    if (digits.startsWith('+') || digits.startsWith('-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = header.toLongLong(&ok, 10);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

std::optional<VideoPreviewItem> oEmbedItem(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> title = textMember(object, "title");
    if (!title)
        return std::nullopt;
    VideoPreviewItem item;
    // The reply describes one video, so it gets the index a lone probe entry falls back to.
    item.index = 1;
    item.title = *title;
    item.thumbnail = webLink(textMember(object, "thumbnail_url"));
    item.uploader = textMember(object, "author_name");
    return item;
}
