// The link preview and the playlist size scan against bare yt-dlp, with the installed yt-dlp on a
// loopback page and feed:
// - from `url` being set to the preview's items being shown (no debounce), against one bare probe of
//   the same page with the same arguments;
// - a verification scan of 16 feed entries (8 probes at a time), against the same 16 probes run one
//   after another.
// Prints the medians and the ratios. Build: cmake --build build --target bench_preview_scan.
#include "BenchFileServer.h"
#include "BenchTiming.h"
#include "EngineTools.h"
#include "MetadataProbe.h"
#include "SettingsStore.h"
#include "VideoDownloaderModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace {

constexpr int Entries = 16;

bool waitUntil(const std::function<bool()> &condition, int limitMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<QString> engine = locateEngine(std::nullopt);
    const std::optional<QString> ffmpeg = locateFFmpeg();
    if (!engine || !ffmpeg) {
        std::fprintf(stderr, "yt-dlp and ffmpeg are needed\n");
        return 1;
    }
    const QString video = ensureHlsVideo(*ffmpeg, "preview-hls", 6, 2);
    if (video.isEmpty())
        return 1;
    BenchFileServer server(video.toStdString());
    const std::string master = server.url("index.m3u8");
    std::ofstream(video.toStdString() + "/page.html")
        << "<!DOCTYPE html><html><head><title>Bench</title><script type=\"application/ld+json\">"
           "{\"@context\": \"https://schema.org\", \"@type\": \"VideoObject\", \"name\": \"Bench clip\", "
           "\"contentUrl\": \"" << master << "\", \"duration\": \"PT6S\", \"thumbnailUrl\": \""
        << server.url("thumb.png") << "\"}</script></head><body></body></html>\n";
    {
        std::ofstream feed(video.toStdString() + "/feed.rss");
        feed << "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bench feed</title><link>"
             << server.url("") << "</link><description>d</description>\n";
        for (int i = 1; i <= Entries; ++i)
            feed << "<item><title>Entry " << i << "</title><guid isPermaLink=\"false\">e" << i
                 << "</guid><enclosure url=\"" << master << "\" type=\"video/mp4\"/></item>\n";
        feed << "</channel></rss>\n";
    }
    const QString page = QString::fromStdString(server.url("page.html"));
    const QString feed = QString::fromStdString(server.url("feed.rss")) + "?list=bench";

    QTemporaryDir home;
    SettingsStore store(home.filePath("settings.json"));
    const auto makeModel = [&] {
        auto model = std::make_unique<VideoDownloaderModel>(&store, engine, home.filePath("jar.txt"), nullptr, true);
        model->previewDebounce = std::chrono::milliseconds(0);
        return model;
    };

    const int rounds = 7;
    const SideBySide preview = sideBySide(
        rounds,
        [&] {
            auto model = makeModel();
            model->setUrl(page);
            return waitUntil([&] { return !model->previewLoading(); }) && !model->previewItems().isEmpty();
        },
        [&] { return runMetadataProbe(*engine, page, std::nullopt, false, nullptr, {}).json.has_value(); });
    std::printf("preview shown: %.3f s, bare probe: %.3f s, ratio %.2f (median of %d)\n", preview.first,
                preview.second, preview.first / preview.second, rounds);

    // The scan alone: each round previews the feed first (not timed), then times Scan Size.
    std::vector<double> scans, inTurn;
    for (int round = 0; round < 3; ++round) {
        auto model = makeModel();
        model->setUrl(feed);
        if (!waitUntil([&] { return !model->previewLoading(); }) || model->previewItems().size() != Entries
            || !waitUntil([&] { return !model->formatProbeLoading(); }))
            return 1;
        QElapsedTimer clock;
        clock.start();
        model->scanSize();
        if (!waitUntil([&] { return !model->formatEstimateLoading(); })
            || model->formatEstimateProgress() != QStringLiteral("16 / 16 videos scanned"))
            return 1;
        scans.push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        for (int i = 1; i <= Entries; ++i)
            if (!runMetadataProbe(*engine, feed, i, false, nullptr, {}).json)
                return 1;
        inTurn.push_back(clock.nsecsElapsed() / 1e9);
    }
    std::printf("16-entry scan: %.3f s, 16 probes in turn: %.3f s, ratio %.2f (median of 3)\n", median(scans),
                median(inTurn), median(scans) / median(inTurn));
    return 0;
}
