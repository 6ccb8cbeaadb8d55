// A 12-track playlist through the download model: one whole yt-dlp run (limit 1) against tracks run three
// at a time (limit 3, the playlist listed first). The page's twelve <video> tags name a local HLS video
// that a loopback server trickles at a fixed rate per connection, so a track's time is mostly waiting for
// bytes, as on a real site.
#include "BenchFileServer.h"
#include "BenchPacedMedia.h"
#include "BenchTiming.h"

#include "EngineTools.h"
#include "SettingsStore.h"
#include "VideoDownloaderModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace {

constexpr int Tracks = 12;

// Seconds until the model and its workers are idle again; negative when a download failed.
double runPlaylist(QCoreApplication &app, const QString &engine, const QString &link, int limit)
{
    QTemporaryDir work(QDir::tempPath() + "/tavrin-bench-XXXXXX");
    SettingsStore store(work.filePath("settings.json"));
    VideoDownloaderModel model(&store, engine, work.filePath("cookies.txt"), nullptr, false);
    model.setDownloadFolder(work.filePath("downloads"));
    model.setMaxConcurrent(limit);
    QElapsedTimer wall;
    wall.start();
    if (const auto refused = model.enqueueLinks(link, "Best Original Quality (MKV/WebM)", true)) {
        std::fprintf(stderr, "%s\n", qPrintable(*refused));
        return -1;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!model.running() && model.workers().isEmpty() && model.queue().isEmpty())
            app.quit();
    });
    poll.start(20);
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const qsizetype saved = QDir(work.filePath("downloads")).entryList(QDir::Files).size();
    if (!model.issues().isEmpty() || saved != Tracks) {
        std::fprintf(stderr, "%lld of %d saved; %s\n", static_cast<long long>(saved), Tracks,
                     model.issues().isEmpty() ? "" : qPrintable(model.issues().first().message));
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto engine = locateEngine(std::nullopt);
    const auto ffmpeg = locateFFmpeg();
    if (!engine || !ffmpeg) {
        std::fprintf(stderr, "needs yt-dlp and ffmpeg\n");
        return 1;
    }
    const QString media = ensureHlsVideo(*ffmpeg, "hls-playlist", 2, 1, Tracks);
    if (media.isEmpty())
        return 1;
    PacedFileServer trickle(media.toStdString(), 1'000'000);
    QTemporaryDir pages(QDir::tempPath() + "/tavrin-bench-XXXXXX");
    {
        std::ofstream page(pages.filePath("playlist.html").toStdString());
        page << "<!DOCTYPE html><html><head><title>Bench playlist</title></head><body>\n";
        for (int i = 1; i <= Tracks; ++i)
            page << "<video controls src=\"" << trickle.url("v" + std::to_string(i) + ".m3u8") << "\"></video>\n";
        page << "</body></html>\n";
    }
    BenchFileServer site(pages.path().toStdString());
    const QString link = QString::fromStdString(site.url("playlist.html"));

    std::printf("A %d-track playlist (%s, HLS from 127.0.0.1 at 1 MB/s per connection)\n", Tracks, qPrintable(*engine));
    const double whole = runPlaylist(app, *engine, link, 1);
    if (whole < 0)
        return 1;
    std::printf("  one whole run (limit 1):        %6.1f s\n", whole);
    const double tracks = runPlaylist(app, *engine, link, 3);
    if (tracks < 0)
        return 1;
    std::printf("  tracks three at a time (limit 3): %6.1f s\n", tracks);
    std::printf("  ratio whole / tracks:             %6.2f\n", whole / tracks);
    return 0;
}
