#pragma once

#include "VideoClipRange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class VideoDownloadCancellation;

// The inputs of one download run.
struct DownloadRequest {
    QString enginePath;
    std::optional<QString> ffmpegPath;           // absent: ffmpeg was not found
    QString source;                              // the link
    QString format;                              // the quality preset's name
    std::optional<QList<int>> playlistItems;     // 1-based positions; absent for a single video
    std::optional<QByteArray> infoJSON;          // the probe's document of this link, when it may be used
    std::function<void(const QString &)> onLine; // every output line, on the runner's thread
    std::optional<QString> folder;               // destination; absent: the default download folder
    std::shared_ptr<VideoDownloadCancellation> cancellation;
    bool embedsSubtitles = false;
    QStringList sessionArguments;                // cookie arguments, possibly none
    bool includesPlaylist = false;
    std::optional<VideoClipRange> clip;
    bool allowsPlayerClientRetry = false;
    bool isPlayerClientRetry = false;
    bool acceptsStreamEstimates = false;         // ask for approximate stream sizes in the plan line
};
