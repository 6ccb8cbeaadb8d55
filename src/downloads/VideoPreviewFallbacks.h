#pragma once

#include "VideoDownloadRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The quick sources of a link preview beside the metadata probe: YouTube's oEmbed reply and the HEAD
// request of a direct media file. Both run on the main thread's shared network manager and answer
// through a callback on the main thread; aborting the returned reply answers nothing.

// The manager every preview request uses; the application hands over its shared one. Without one a
// manager of the application's own is made on first use.
void setPreviewNetwork(QNetworkAccessManager *manager);
QNetworkAccessManager *previewNetwork();

// YouTube's web hosts that oEmbed answers for: youtube.com, www., m., music. and youtu.be.
bool isYouTubeWebHost(const QString &host);
// YouTube's public oEmbed address; TAVRIN_OEMBED_ENDPOINT replaces it when it is an https address.
QUrl oEmbedEndpoint();
// The request address for a link, or none for a link not on a YouTube web host.
std::optional<QUrl> oEmbedRequestURL(const QUrl &link);

// The largest oEmbed reply read; a longer one gives no item.
inline constexpr qint64 oEmbedReplyLimit = 256 * 1024;

using OEmbedHandler = std::function<void(std::optional<VideoPreviewItem>)>;
QPointer<QNetworkReply> fetchOEmbedPreview(const QUrl &link, std::chrono::milliseconds timeout,
                                           QObject *context, OEmbedHandler handler);

// (size, error text): at most one is set.
using ContentLengthHandler = std::function<void(std::optional<qint64>, std::optional<QString>)>;
QPointer<QNetworkReply> fetchContentLength(const QUrl &link, std::chrono::milliseconds timeout, QObject *context,
                                           ContentLengthHandler handler);
