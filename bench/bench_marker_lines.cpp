// Lines per second through the marker-line parser, over output recorded from yt-dlp 2023.03.04.
#include "TransferMarkerLine.h"
#include "VideoOverallProgress.h"
#include "VideoPlaylistProgress.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

QList<QStringList> recordings()
{
    QList<QStringList> runs;
    for (const char *name : {"single", "hls", "dash", "clip", "playlist"}) {
        QFile file(QStringLiteral(TAVRIN_ENGINE_TEST_DATA "/ytdlp-2023.03.04-%1.txt").arg(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing recording %s", qPrintable(file.fileName()));
        runs.append(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts));
    }
    return runs;
}

// Every recorded line, each run into a fresh progress with an estimate (the common case of a job).
void transferParser(benchmark::State &state)
{
    const QList<QStringList> runs = recordings();
    qint64 lines = 0;
    for (auto _ : state) {
        for (const QStringList &run : runs) {
            VideoOverallProgress progress(1'000'000, false);
            for (const QString &line : run)
                benchmark::DoNotOptimize(progress.ingest(line));
            benchmark::DoNotOptimize(progress.fraction());
            lines += run.size();
        }
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(transferParser);

// The line that arrives most often: a downloading progress record as 2023.03.04 prints it.
void progressLine(benchmark::State &state)
{
    QString line;
    for (const QString &candidate : recordings().value(2))
        if (candidate.startsWith(TransferMarkerLine::Progress) && candidate.contains(QLatin1String("\"downloading\"")))
            line = candidate;
    VideoOverallProgress progress(1'000'000, false);
    progress.ingest(u"ZELTRA_PLAN:manifest|1+2|NA|[{\"format_id\": \"1\"}, {\"format_id\": \"2\"}]");
    for (auto _ : state)
        benchmark::DoNotOptimize(progress.ingest(line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(progressLine);

// The playlist parser, which also feeds the current track's transfer parser.
void playlistParser(benchmark::State &state)
{
    const QStringList run = recordings().value(4);
    qint64 lines = 0;
    double now = 0;
    for (auto _ : state) {
        VideoPlaylistProgress playlist;
        for (const QString &line : run)
            benchmark::DoNotOptimize(playlist.ingest(line, now += 0.2));
        lines += run.size();
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(playlistParser);

} // namespace

BENCHMARK_MAIN();
