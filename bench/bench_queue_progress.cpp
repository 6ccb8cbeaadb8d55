// Main-thread time per output line while real downloads run through the download model: one download,
// then six side by side (the largest concurrency setting). Every line a run reads reaches the main thread
// as one queued call; this program times each of those calls from delivery to return, including the
// model's updates and a view-like reader of the changed progress. A line that changed the progress counts
// as a progress line. yt-dlp fetches a local HLS video from 127.0.0.1 at 1 MB/s per connection (a run
// fetches several segments at once), so that a run lasts and prints about as long as one from a site.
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

// Serves the files of one folder at `bytesPerSecond` per answer.
class PacedFileServer {
public:
    PacedFileServer(std::string root, size_t bytesPerSecond) : m_root(std::move(root))
    {
        m_server.Get(R"(/([a-z0-9]+\.(m3u8|ts)))", [this, bytesPerSecond](const httplib::Request &request, httplib::Response &response) {
            std::ifstream in(m_root + "/" + std::string(request.matches[1]), std::ios::binary);
            auto data = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const_cast<httplib::Request &>(request).ranges.clear();
            const size_t chunk = bytesPerSecond / 20;
            response.set_content_provider(data->size(), "application/octet-stream",
                                          [data, chunk](size_t offset, size_t, httplib::DataSink &sink) {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                              return sink.write(data->data() + offset, std::min(chunk, data->size() - offset));
                                          });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PacedFileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path; }

private:
    std::string m_root;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// About 60 MB of 720p video with sound as 2-second HLS segments, made once and kept; six playlists name
// the same segments so that six runs save six files.
QString ensureHls(const QString &ffmpeg)
{
    const QString folder = benchMediaFolder() + "/hls-queue";
    if (QFileInfo::exists(folder + "/v6.m3u8"))
        return folder;
    const QString building = folder + ".building";
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    std::fprintf(stderr, "generating the HLS video (once)…\n");
    const int status = QProcess::execute(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                                                  "-f", "lavfi", "-i", "sine=frequency=440", "-t", "30",
                                                  "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-c:a", "aac",
                                                  "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                                                  "-hls_segment_filename", building + "/seg%03d.ts",
                                                  building + "/index.m3u8"});
    if (status != 0)
        return {};
    for (int i = 1; i <= 6; ++i)
        QFile::copy(building + "/index.m3u8", building + QStringLiteral("/v%1.m3u8").arg(i));
    if (!QDir().rename(building, folder))
        return {};
    return folder;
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
