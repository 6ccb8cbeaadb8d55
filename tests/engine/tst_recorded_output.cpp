// Output that the real yt-dlp 2023.03.04 printed against a loopback server (single file, HLS, DASH with a
// merge, a clip of the DASH video, a playlist page with one missing item), run through the parsers.
// data/README says how the recordings were made.
#include "BrowserDownloadStatus.h"
#include "TransferMarkerLine.h"
#include "VideoOverallProgress.h"
#include "VideoPlaylistProgress.h"
#include "VideoTransferMetadata.h"

#include <QFile>
#include <QtTest>

namespace {

// The recorded lines, with the file marker turned into the committed marker as the runner does.
QStringList recording(const QString &name)
{
    QFile file(QStringLiteral(TAVRIN_ENGINE_TEST_DATA "/ytdlp-2023.03.04-%1.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recording %s", qPrintable(file.fileName()));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        if (line.startsWith(TransferMarkerLine::File))
            line = TransferMarkerLine::Committed + line.mid(TransferMarkerLine::File.size());
    return lines;
}

} // namespace

class RecordedOutputTest : public QObject {
    Q_OBJECT
private slots:
    void singleRuns_data();
    void singleRuns();
    void singleRunsWithAnEstimate_data() { singleRuns_data(); }
    void singleRunsWithAnEstimate();
    void browserStatusFollowsARun_data() { singleRuns_data(); }
    void browserStatusFollowsARun();
    void playlistRun();
};

void RecordedOutputTest::singleRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("received"); // bytes reported when the run finished
    QTest::addColumn<QString>("title");
    QTest::newRow("single file") << "single" << 55842.0 << "clip";
    QTest::newRow("HLS") << "hls" << 110732.0 << "master";
    QTest::newRow("DASH merge") << "dash" << 88315.0 + 18126.0 << "manifest";
    QTest::newRow("clip") << "clip" << 22469.0 << "manifest";
}

// No estimate: the plain stream fraction, which must still never go down and must end at 1.
void RecordedOutputTest::singleRuns()
{
    QFETCH(QString, name);
    QFETCH(double, received);
    QFETCH(QString, title);
    VideoOverallProgress progress;
    double shown = 0;
    int plans = 0, updates = 0;
    for (const QString &line : recording(name)) {
        if (line.startsWith(TransferMarkerLine::Metadata)) {
            const auto metadata = VideoTransferMetadata::decode(QStringView(line).mid(TransferMarkerLine::Metadata.size()));
            QVERIFY(metadata);
            QCOMPARE(metadata->title, title);
            continue;
        }
        const auto result = progress.ingest(line);
        plans += result == VideoOverallProgress::Ingested::plan;
        updates += result != VideoOverallProgress::Ingested::nothing;
        if (const auto fraction = progress.fraction()) {
            QVERIFY2(*fraction >= shown, qPrintable(line.left(120)));
            shown = *fraction;
        }
    }
    QCOMPARE(plans, 1);
    QVERIFY(updates >= 2);
    QVERIFY(progress.finished);
    QCOMPARE(shown, 1.0);
    QCOMPARE(*progress.percentText(), QStringLiteral("100%"));
    QCOMPARE(progress.receivedBytes(), received);
    QVERIFY(!progress.speed);
}

// Estimates that are too small and too large, with and without accepted stream estimates: the shown
// fraction never goes down and holds at 99% until the run is known to be over.
void RecordedOutputTest::singleRunsWithAnEstimate()
{
    QFETCH(QString, name);
    QFETCH(double, received);
    for (const double estimate : {received / 2, received * 2}) {
        for (const bool accepts : {false, true}) {
            VideoOverallProgress progress(estimate, accepts);
            double shown = 0;
            VideoOverallProgress::Ingested last = VideoOverallProgress::Ingested::nothing;
            for (const QString &line : recording(name)) {
                if (const auto result = progress.ingest(line); result != VideoOverallProgress::Ingested::nothing)
                    last = result;
                const double fraction = progress.fraction().value_or(0);
                QVERIFY2(fraction >= shown, qPrintable(line.left(120)));
                QVERIFY(fraction <= 0.99);
                shown = fraction;
            }
            QCOMPARE(last, VideoOverallProgress::Ingested::postProcessing); // the last stream finished
            QCOMPARE(shown, 0.99);
            QCOMPARE(*progress.percentText(), QStringLiteral("99.00%"));
        }
    }
}

// A download started from the in-app browser: the status is fed after every line that changed the
// progress, its fraction never goes down, and the end of the run shows 1.
void RecordedOutputTest::browserStatusFollowsARun()
{
    QFETCH(QString, name);
    QFETCH(double, received);
    BrowserDownloadStatus status;
    status.markDownloading();
    VideoOverallProgress progress(std::nullopt, true);
    double shown = 0;
    for (const QString &line : recording(name)) {
        if (progress.ingest(line) == VideoOverallProgress::Ingested::nothing)
            continue;
        status.updateProgress(progress, {progress.receivedBytes(), progress.totalBytes(), progress.speed,
                                         progress.isApproximate()});
        if (status.fraction()) {
            QVERIFY2(*status.fraction() >= shown, qPrintable(line.left(120)));
            shown = *status.fraction();
        }
    }
    QCOMPARE(status.telemetry().downloaded, received);
    QVERIFY(shown <= 0.99);
    status.finish("Download complete", qint64(received));
    QCOMPARE(status.fraction(), 1.0);
}

void RecordedOutputTest::playlistRun()
{
    VideoPlaylistProgress playlist;
    QList<int> committed;
    double shown = 0;
    double now = 0;
    QHash<int, double> trackShown;
    for (const QString &line : recording("playlist")) {
        if (const auto track = playlist.ingest(line, now += 0.2))
            committed.append(track->index);
        const double fraction = playlistFraction(playlist.tracks);
        QVERIFY2(fraction >= shown, qPrintable(line.left(120)));
        shown = fraction;
        for (const auto &t : std::as_const(playlist.tracks)) {
            if (t.status != VideoPlaylistStatus::downloading || !t.progress.fraction())
                continue;
            QVERIFY2(*t.progress.fraction() >= trackShown.value(t.index), qPrintable(line.left(120)));
            trackShown[t.index] = *t.progress.fraction();
        }
    }
    QCOMPARE(committed, QList<int>({1, 2, 3}));
    QCOMPARE(playlist.tracks.size(), 4);
    QCOMPARE(playlist.tracks[0].title, QStringLiteral("Fixture playlist (1)"));
    QVERIFY(playlist.tracks[0].source->endsWith(QLatin1String("/playlist-missing.html")));
    QVERIFY(playlist.tracks[2].file.endsWith(QLatin1String("Fixture_playlist_3_playlist-missing-3.mp4")));
    QCOMPARE(playlist.tracks[3].status, VideoPlaylistStatus::failed);
    QVERIFY(playlist.tracks[3].error->startsWith(QLatin1String("ERROR: unable to download video data")));
    QCOMPARE(shown, 0.75);
    QCOMPARE(playlistSummaryText(playlist.tracks), QString::fromUtf8("Completed 3 of 4 · 0 Remaining"));
}

QTEST_GUILESS_MAIN(RecordedOutputTest)
#include "tst_recorded_output.moc"
