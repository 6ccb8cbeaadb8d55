// Loading and saving the download history at its full size (100 rows, each with a PNG thumbnail), as
// the main model does on the main thread: decoding the stored document, a model start that restores
// it, recording one saved file (which encodes and stores the whole list), and the settings file write.
#include "DownloadHistory.h"
#include "SettingsStore.h"
#include "VideoCloudAccount.h"
#include "VideoDownloaderModel.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = DownloadHistory::MaxRows;

// A 240×135 frame (the preview's thumbnail size) of gradients with some grain, which compresses about as
// badly as a real video frame does.
QByteArray thumbnailPNG(int seed)
{
    QImage image(240, 135, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + seed) % 256, (y * 2) % 256, int(random.bounded(24)) + 96);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<DownloadHistoryItem> fullHistory(bool thumbnails)
{
    QList<DownloadHistoryItem> rows;
    for (int i = 0; i < Rows; ++i) {
        DownloadHistoryItem row;
        row.name = QStringLiteral("A fairly ordinary video title, number %1").arg(i);
        row.path = QStringLiteral("/home/user/Downloads/Tavrin Manual Beta Downloads/Video %1_dQw4w9WgXcQ.mp4").arg(i);
        row.kind = QStringLiteral("Video");
        row.savedAt = QDateTime::currentDateTimeUtc().addSecs(-i * 60);
        row.thumbnail = QUrl(QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg?n=%1").arg(i));
        if (thumbnails)
            row.thumbnailData = thumbnailPNG(i);
        row.sourceURL = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXc%1").arg(i % 10);
        row.format = QStringLiteral("1080p MP4");
        row.fileBytes = 123456789 + i;
        row.mediaID = QStringLiteral("youtube:dQw4w9WgXc%1").arg(i % 10);
        rows.append(row);
    }
    return rows;
}

// Argument 1: every row carries a PNG thumbnail (rows of direct media links do); 0: none (links of sites).
const QList<DownloadHistoryItem> &history(bool thumbnails = true)
{
    static const QList<DownloadHistoryItem> with = fullHistory(true), without = fullHistory(false);
    return thumbnails ? with : without;
}

const QByteArray &document(bool thumbnails = true)
{
    static const QByteArray with = *DownloadHistory::encode(history(true)),
                            without = *DownloadHistory::encode(history(false));
    return thumbnails ? with : without;
}

void counters(benchmark::State &state, bool perRow)
{
    if (perRow)
        state.counters["per_row"] = benchmark::Counter(double(state.iterations()) * Rows,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["document_KB"] = double(document(state.range(0)).size()) / 1000.0;
}

void BM_DecodeHistory(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DownloadHistory::decode(document(state.range(0))));
    counters(state, true);
}
BENCHMARK(BM_DecodeHistory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_EncodeHistory(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DownloadHistory::encode(history(state.range(0))));
    counters(state, true);
}
BENCHMARK(BM_EncodeHistory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A model start with the full history stored: reading the settings and restoring the list.
void BM_ModelStartWithHistory(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.json"));
    store.setValue(VideoDownloaderModel::HistoryKey, document(state.range(0)));
    const auto account = std::make_shared<VideoCloudAccount>(dir.filePath("state.json"), nullptr, nullptr, &store);
    for (auto _ : state) {
        VideoDownloaderModel model(&store, std::nullopt, dir.filePath("jar.txt"), account, false);
        benchmark::DoNotOptimize(model.history().size());
    }
    counters(state, true);
}
BENCHMARK(BM_ModelStartWithHistory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One saved file recorded into a full history: the new row, the list model update, and the whole
// document encoded and handed to the settings store.
void BM_RecordSavedFile(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.json"));
    store.setValue(VideoDownloaderModel::HistoryKey, document(state.range(0)));
    const auto account = std::make_shared<VideoCloudAccount>(dir.filePath("state.json"), nullptr, nullptr, &store);
    VideoDownloaderModel model(&store, std::nullopt, dir.filePath("jar.txt"), account, false);
    VideoDownloadJob job;
    job.source = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    job.format = QStringLiteral("1080p MP4");
    if (state.range(0))
        job.thumbnailData = thumbnailPNG(1000);
    int i = 0;
    for (auto _ : state)
        model.recordSavedFile(dir.filePath(QStringLiteral("new %1.mp4").arg(i++)), job);
    counters(state, false);
}
BENCHMARK(BM_RecordSavedFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Handing the encoded document to the settings store (which checks it can hold the value and compares it
// with the stored one), without the file write.
void BM_SettingsStoreValue(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.json"));
    QByteArray bytes = document(state.range(0));
    for (auto _ : state) {
        bytes[bytes.size() / 2] = char('0' + state.iterations() % 10);
        store.setValue(VideoDownloaderModel::HistoryKey, bytes);
    }
    counters(state, false);
}
BENCHMARK(BM_SettingsStoreValue)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The coalesced write of the settings file that follows a record (off the critical path of a record,
// but on the main thread when the save timer fires).
void BM_SettingsFileWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.json"));
    QByteArray bytes = document(state.range(0));
    for (auto _ : state) {
        bytes[bytes.size() / 2] = char('0' + state.iterations() % 10); // a change to write
        store.setValue(VideoDownloaderModel::HistoryKey, bytes);
        benchmark::DoNotOptimize(store.flush());
    }
    counters(state, false);
}
BENCHMARK(BM_SettingsFileWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QGuiApplication app(argc, argv);
    // Made once, outside the timings.
    qInfo("history document: %d rows, %lld bytes with thumbnails (%lld bytes of PNG each), %lld bytes without",
          Rows, qint64(document(true).size()), qint64(history(true).first().thumbnailData->size()),
          qint64(document(false).size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
