// Main-thread time per output line while real downloads run through the download model: one download,
// then six side by side (the largest concurrency setting). Every line a run reads reaches the main thread
// as one queued call; this program times each of those calls from delivery to return, including the
// model's updates and a view-like reader of the changed progress. A line that changed the progress counts
// as a progress line. yt-dlp fetches a local HLS video from 127.0.0.1 at 1 MB/s per connection (a run
// fetches several segments at once), so that a run lasts and prints about as long as one from a site.
#include "BenchPacedMedia.h"
#include "BenchTiming.h"

#include <httplib.h>
#include "EngineTools.h"
#include "SettingsStore.h"
#include "VideoDownloaderModel.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

bool progressChanged = false; // set by the reader while a call is being timed

// Times every queued call delivered to the application object: the runs' lines and their ends.
class TimingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || receiver != this || event->type() != QEvent::MetaCall)
            return QCoreApplication::notify(receiver, event);
        progressChanged = false;
        QElapsedTimer clock;
        clock.start();
        const bool result = QCoreApplication::notify(receiver, event);
        (progressChanged ? progress : other).push_back(clock.nsecsElapsed() / 1e3);
        return result;
    }
    bool measuring = false;
    std::vector<double> progress; // microseconds
    std::vector<double> other;
};

// What a progress view reads when the progress changes.
void watchLikeAView(VideoDownloaderModel *model)
{
    QObject::connect(model, &VideoDownloaderModel::overallProgressChanged, model, [model] {
        progressChanged = true;
        const VideoOverallProgress &p = model->overallProgress();
        VideoTransferTelemetry telemetry{p.receivedBytes(), p.totalBytes(), p.speed, p.isApproximate()};
        volatile qsizetype sink = p.percentText().value_or(QString()).size() + telemetry.progressText().size();
        (void)sink;
    });
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double sum(const std::vector<double> &values)
{
    double total = 0;
    for (double v : values)
        total += v;
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    const auto engine = locateEngine(std::nullopt);
    const auto ffmpeg = locateFFmpeg();
    if (!engine || !ffmpeg) {
        std::fprintf(stderr, "needs yt-dlp and ffmpeg\n");
        return 1;
    }
    const QString media = ensureHls(*ffmpeg);
    if (media.isEmpty())
        return 1;
    PacedFileServer server(media.toStdString(), 1'000'000);
    QTemporaryDir work(QDir::tempPath() + "/tavrin-bench-XXXXXX");
    SettingsStore store(work.filePath("settings.json"));
    VideoDownloaderModel model(&store, *engine, work.filePath("cookies.txt"), nullptr, false);
    model.setDownloadFolder(work.filePath("downloads"));
    watchLikeAView(&model);
    QObject::connect(&model, &VideoDownloaderModel::workersChanged, &model, [&model] {
        for (VideoDownloaderModel *worker : model.workers())
            if (!worker->property("watched").toBool()) {
                worker->setProperty("watched", true);
                watchLikeAView(worker);
            }
    });

    std::printf("Main-thread time per output line of real downloads (%s, 60 MB of HLS from 127.0.0.1 at 1 MB/s per connection)\n",
                qPrintable(*engine));
    for (const int parallel : {1, 6}) {
        model.setMaxConcurrent(parallel);
        QStringList links;
        for (int i = 1; i <= parallel; ++i)
            links << QString::fromStdString(server.url("v" + std::to_string(i) + ".m3u8"));
        app.progress.clear();
        app.other.clear();
        app.measuring = true;
        QElapsedTimer wall;
        wall.start();
        if (const auto refused = model.enqueueLinks(links.join('\n'), "Best Original Quality (MKV/WebM)", false)) {
            std::fprintf(stderr, "%s\n", qPrintable(*refused));
            return 1;
        }
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            const bool busy = model.running() || !model.workers().isEmpty() || !model.queue().isEmpty();
            if (!busy)
                app.quit();
        });
        poll.start(20);
        app.exec();
        app.measuring = false;
        const double seconds = wall.nsecsElapsed() / 1e9;
        if (!model.issues().isEmpty()) {
            std::fprintf(stderr, "a download failed: %s\n", qPrintable(model.issues().first().message));
            return 1;
        }
        std::printf("  %d download%s at once, %.1f s:\n", parallel, parallel > 1 ? "s" : "", seconds);
        std::printf("    progress lines %5zu   median %6.1f us   p95 %6.1f us   max %7.1f us\n", app.progress.size(),
                    percentile(app.progress, 0.5), percentile(app.progress, 0.95), percentile(app.progress, 1.0));
        std::printf("    other calls    %5zu   median %6.1f us   p95 %6.1f us   max %7.1f us  (other lines, run ends)\n",
                    app.other.size(), percentile(app.other, 0.5), percentile(app.other, 0.95), percentile(app.other, 1.0));
        std::printf("    main thread busy with them: %.3f%% of the wall time\n",
                    100.0 * (sum(app.progress) + sum(app.other)) / 1e6 / seconds);
        QDir(work.filePath("downloads")).removeRecursively();
    }
    return 0;
}
