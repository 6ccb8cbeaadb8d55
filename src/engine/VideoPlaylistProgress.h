#pragma once

#include "VideoOverallProgress.h"
#include "VideoRateMeter.h"
#include "VideoTransferTelemetry.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A track's state; the raw values are the display labels.
enum class VideoPlaylistStatus { remaining, downloading, completed, failed };
QString rawValue(VideoPlaylistStatus status);
std::optional<VideoPlaylistStatus> playlistStatusFromRaw(QStringView raw);

// The track filter of the playlist views; the raw values are the display labels.
enum class VideoPlaylistFilter { all, remaining, completed, failed };
QString rawValue(VideoPlaylistFilter filter);
std::optional<VideoPlaylistFilter> playlistFilterFromRaw(QStringView raw);

// One item of a playlist download, identified by its 1-based playlist position.
struct VideoPlaylistTrack {
    int index = 0;
    QString title;
    QUrl thumbnail; // empty: none
    std::optional<double> duration;
    std::optional<QString> source;
    std::optional<QString> mediaID;
    VideoPlaylistStatus status = VideoPlaylistStatus::remaining;
    VideoOverallProgress progress;
    VideoRateMeter rate;
    std::optional<double> estimatedBytes;
    QString file; // the saved file's path once committed; empty before
    qint64 bytes = 0;
    std::optional<QString> error;

    // A track that yt-dlp reported but the list did not hold: "Video #<index>", remaining.
    static VideoPlaylistTrack placeholder(int index);

    VideoTransferTelemetry telemetry(double now = systemUptime()) const;

    bool operator==(const VideoPlaylistTrack &) const = default;
};

// `link` without the "#__youtubedl_smuggle=…" fragment yt-dlp appends to the links of some listings for
// its own later use: it is private to one yt-dlp run and no link to keep or hand on.
QString withoutSmuggledData(const QString &link);

// The running playlist: its tracks, the one being fetched, and the order the run fetches them in.
struct VideoPlaylistProgress {
    static constexpr int MaxPlaceholders = 2000;
    static inline const QString SkippedError =
        QStringLiteral("The extractor skipped this item before producing a saved file.");

    QList<VideoPlaylistTrack> tracks;
    std::optional<int> current;
    QList<int> selectedOrder; // empty: every track in list order

    // Feeds one output line; returns the track whose saved file this line confirmed.
    std::optional<VideoPlaylistTrack> ingest(QStringView line, double now = systemUptime());
    void advance(int index);
    void failUnfinishedTracks(const QString &error);

    VideoPlaylistTrack *track(int index);

    bool operator==(const VideoPlaylistProgress &) const = default;

private:
    void ingestPosition(QStringView line);
    void ingestItem(QStringView json);
};

QList<VideoPlaylistTrack> completedPlaylistTracks(const QList<VideoPlaylistTrack> &tracks);
QList<VideoPlaylistTrack> remainingPlaylistTracks(const QList<VideoPlaylistTrack> &tracks);
QList<VideoPlaylistTrack> filterPlaylistTracks(const QList<VideoPlaylistTrack> &tracks, VideoPlaylistFilter filter);
// Mean over the tracks: completed 1, downloading its fraction, others 0.
double playlistFraction(const QList<VideoPlaylistTrack> &tracks);
// "Completed 3 of 10 · 7 Remaining"
QString playlistSummaryText(const QList<VideoPlaylistTrack> &tracks);

// Figures of the whole running playlist. `playlistRate` is the model's meter fed with the playlist's
// downloaded bytes; without a rate from it the downloading tracks' speeds are added up.
VideoTransferTelemetry playlistTelemetry(const VideoPlaylistProgress &playlist, bool paused, bool running,
                                         const VideoRateMeter &playlistRate, double now = systemUptime());
