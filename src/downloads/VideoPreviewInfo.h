#pragma once

#include "FormatSizeEstimate.h"
#include "VideoDownloadRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// Reading a link and its probe JSON into preview items, and the keys and small estimates built on
// them. Pure functions, safe on any thread.

// The path is exactly "/playlist", or the query has an item named "list" (any value).
bool isPlaylistLink(const QUrl &url);
// The path's extension is mp4, m4v, mov or webm (any case).
bool isDirectMediaLink(const QUrl &url);

// The entries of a probe (or the probe itself for a single video) as preview items, in probe order.
// Entries that are not objects or have no title are skipped; an index repeated by a later entry keeps
// only its first entry.
QList<VideoPreviewItem> previewItemsFromInfo(const QByteArray &probeJson);
std::optional<VideoPreviewItem> previewItemFromEntry(int offset, const QJsonObject &entry);
// Extractor name lower-cased, ":", the id as it is ("youtube:abc123"; "media:…" without an extractor).
QString mediaIdentifier(const QJsonObject &entry, const QString &id);

// The format cache's key of a link, or of one playlist entry of it.
QString formatCacheKey(const QString &link, std::optional<int> index = std::nullopt);

// The preset's typical-rate size of the selected items' summed durations.
std::optional<VideoFormatEstimate> quickPlaylistEstimate(const QList<VideoPreviewItem> &items,
                                                         const QSet<int> &selected, const QString &preset);

// A Content-Length value as a size: an optional sign and digits only, within 64 bits, at least 1.
std::optional<qint64> contentLengthValue(const QByteArray &header);

// The oEmbed reply body as a preview item: a JSON object with a text "title".
std::optional<VideoPreviewItem> oEmbedItem(const QByteArray &body);
