#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Runs two contenders in turn, `rounds` times each, and reports the median wall time of each.
struct SideBySide {
    double first = 0;  // seconds
    double second = 0;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline SideBySide sideBySide(int rounds, const std::function<bool()> &first, const std::function<bool()> &second)
{
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            // Alternate which goes first, so neither always meets a warm or a cold cache.
            const bool runFirst = (round + which) % 2 == 0;
            QElapsedTimer clock;
            clock.start();
            const bool ok = runFirst ? first() : second();
            const double seconds = clock.nsecsElapsed() / 1e9;
            if (!ok) {
                std::fprintf(stderr, "a run failed\n");
                return {};
            }
            (runFirst ? a : b).push_back(seconds);
        }
    }
    return {median(a), median(b)};
}

// Where generated benchmark media is kept between runs.
inline QString benchMediaFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/tavrin-bench-media");
    QDir().mkpath(folder);
    return folder;
}

// A 720p video with sound as HLS segments, made once under the bench media folder and kept. With
// playlistCopies > 0 that many more playlists ("v1.m3u8"…) name the same segments, so that parallel runs
// save separate files.
inline QString ensureHlsVideo(const QString &ffmpeg, const QString &name, int seconds, int segmentSeconds,
                              int playlistCopies = 0)
{
    const QString folder = benchMediaFolder() + "/" + name;
    const QString last = playlistCopies > 0 ? QStringLiteral("/v%1.m3u8").arg(playlistCopies) : QStringLiteral("/index.m3u8");
    if (QFileInfo::exists(folder + last))
        return folder;
    const QString building = folder + ".building";
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    std::fprintf(stderr, "generating the HLS video (once)…\n");
    const int status = QProcess::execute(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                                                  "-f", "lavfi", "-i", "sine=frequency=440", "-t", QString::number(seconds),
                                                  "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-c:a", "aac",
                                                  "-f", "hls", "-hls_time", QString::number(segmentSeconds),
                                                  "-hls_playlist_type", "vod",
                                                  "-hls_segment_filename", building + "/seg%03d.ts",
                                                  building + "/index.m3u8"});
    if (status != 0)
        return {};
    for (int i = 1; i <= playlistCopies; ++i)
        QFile::copy(building + "/index.m3u8", building + QStringLiteral("/v%1.m3u8").arg(i));
    if (!QDir().rename(building, folder))
        return {};
    return folder;
}
