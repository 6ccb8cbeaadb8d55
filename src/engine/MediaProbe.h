#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class VideoDownloadCancellation;

// What ffprobe and ffmpeg read from a media file: the length of a linked file, one small frame of it,
// and the container of a finished download whose name does not say. Each call blocks until its tool
// has exited (call it off the main thread) and ends the tool after `limit` or when the handle is
// cancelled.
//
// A link is only ever read over http(s) and only in the mp4 and Matroska families: a playlist format
// such as HLS could name local files or other protocols in its segments.

inline constexpr std::chrono::seconds mediaToolLimit{15};

// ffprobe beside the ffmpeg that is found; none without one.
std::optional<QString> locateFFprobe();

// The duration in seconds as ffprobe reads it; none when it cannot.
std::optional<double> probeMediaDuration(const QString &link,
                                         const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                                         std::chrono::milliseconds limit = mediaToolLimit);

// The first frame as PNG bytes, at most 240×135 with its aspect kept and the file's rotation applied.
std::optional<QByteArray> extractMediaFrame(const QString &link,
                                            const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                                            std::chrono::milliseconds limit = mediaToolLimit);

// The extension a downloaded file of unknown type should carry, from its container and streams: "mp4",
// "m4a", "mov", "webm", "mkv", "opus", "ogg", "mp3", "flac", "wav" or "aac". None without ffprobe, without
// an audio or video stream, or for another container.
std::optional<QString> identifyMediaExtension(const QString &path,
                                              std::chrono::milliseconds limit = mediaToolLimit);
// The same decision from ffprobe's JSON (format_name, major_brand, streams' codec_type and codec_name).
std::optional<QString> mediaExtensionFromProbe(const QByteArray &ffprobeJson);
