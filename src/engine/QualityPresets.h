#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The user never picks a yt-dlp format code, only one of these named presets. The name is what is
// stored (settings, queued jobs, history rows), so the texts must never change.
const QStringList &videoFormats();
const QStringList &audioFormats();

struct AudioCodec {
    QString format;               // "mp3", "flac", "wav", "m4a", "opus"
    std::optional<int> quality;   // kbit/s, when the preset fixes one

    bool operator==(const AudioCodec &) const = default;
};

// Audio presets give their codec; every video preset and every unknown name gives nothing.
std::optional<AudioCodec> audioCodec(const QString &preset);
// The height cap; unlimited is the largest 64-bit value. Unknown names (and audio presets) give 2160.
qint64 targetHeight(const QString &preset);
// yt-dlp's -f selector for the preset.
QString formatSelector(const QString &preset);
// The arguments that carry the format choice on the download command line.
QStringList formatArguments(const QString &preset, bool ffmpegAvailable);
