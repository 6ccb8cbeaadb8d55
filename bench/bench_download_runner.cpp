// Wall time of runDownload against the bare yt-dlp command with the same arguments, on a ~200 MB HLS
// video served from 127.0.0.1. The difference is what the runner adds: reading and thinning the
// output, the commit and the clean-up.
#include "BenchFileServer.h"
#include "BenchTiming.h"
#include "ChildProcess.h"
#include "DownloadCommandLine.h"
#include "DownloadRunner.h"
#include "EngineCapabilities.h"
#include "EngineTools.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        total += QFileInfo(it.next()).size();
    return total;
}

// About 200 MB of 720p video with sound, as 4-second HLS segments.
QString ensureHls(const QString &ffmpeg)
{
    return ensureHlsVideo(ffmpeg, "hls-200mb", 95, 4);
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
    const QString media = ensureHls(*ffmpeg);
    if (media.isEmpty())
        return 1;
    const qint64 size = folderBytes(media);
    BenchFileServer server(media.toStdString());
    const QString link = QString::fromStdString(server.url("index.m3u8"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const EngineCapabilities capabilities = engineCapabilities(*engine, nullptr);

    QTemporaryDir out(QDir::tempPath() + "/tavrin-bench-XXXXXX");
    qint64 lines = 0;
    DownloadRequest request;
    request.enginePath = *engine;
    request.ffmpegPath = *ffmpeg;
    request.source = link;
    request.format = "Best Original Quality (MKV/WebM)";
    request.folder = out.filePath("runner");
    request.onLine = [&](const QString &) { ++lines; };

    const auto withRunner = [&] {
        QDir(*request.folder).removeRecursively();
        const QString result = runDownload(request);
        if (!result.startsWith("SAVED:"))
            std::fprintf(stderr, "runDownload: %s\n", qPrintable(result));
        return result.startsWith("SAVED:");
    };
    const auto bare = [&] {
        // The same list, the same kind of hidden folder; output goes nowhere, as from a terminal that
        // is not looked at.
        const QString folder = out.filePath("bare");
        QDir(folder).removeRecursively();
        const QString transfer = folder + "/" + newTransferFolderName();
        QDir().mkpath(transfer);
        auto process = ChildProcess::start({*engine, downloadArguments(request, transfer, capabilities, std::nullopt), {}, false});
        return process && process->waitForExit().succeeded();
    };

    std::printf("runDownload against bare yt-dlp %s, %.0f MB HLS from 127.0.0.1, median of %d\n",
                qPrintable(QString(*engine)), size / 1e6, rounds);
    const SideBySide times = sideBySide(rounds, withRunner, bare);
    if (times.first == 0)
        return 1;
    std::printf("  runDownload   %7.2f s  (%lld output lines passed on over all rounds)\n", times.first, lines);
    std::printf("  bare yt-dlp   %7.2f s\n", times.second);
    std::printf("  ratio         %7.3f\n", times.first / times.second);
    return 0;
}
