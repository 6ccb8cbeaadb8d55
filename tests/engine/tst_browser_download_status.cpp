/*
 * Drives a BrowserDownloadStatus through the calls a download makes on it and checks what a view
 * would read: fraction, telemetry, title, message and elapsed seconds. Times are passed in as
 * fixed points, so the elapsed checks need no waiting. A progress update carries two inputs, the
 * overall progress that yields the fraction and the telemetry that is shown as figures, and the
 * tests vary them separately. finish() then settles both, depending on whether it is given a final
 * size.
 */
#include "BrowserDownloadStatus.h"
#include "VideoOverallProgress.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A progress whose fraction is `fraction`, or unknown with bytes received when none.
VideoOverallProgress progressAt(std::optional<double> fraction)
{
    VideoOverallProgress p;
    VideoOverallProgress::Stream s;
    // A fraction of 0.42 becomes 420 received of 1000. Without a fraction the stream has 10 bytes
    // and no total, so no share can be worked out.
    s.received = fraction ? *fraction * 1000 : 10;
    if (fraction)
        s.total = 1000;
    p.streams.insert("f", s);
    return p;
}

} // namespace

class BrowserDownloadStatusTest : public QObject {
    Q_OBJECT
private slots:
    void freshStatus();
    void startAndElapsed();
    void metadata();
    void fractionNeverDrops();
    void finishing();
    void propertiesNotify();
};

void BrowserDownloadStatusTest::freshStatus()
{
    BrowserDownloadStatus status;
    // fraction() is an optional, and an empty one does not equal 0.0, so this tells a known zero
    // from the unknown state.
    QCOMPARE(status.fraction(), 0.0);
    QCOMPARE(status.message(), QStringLiteral("Queued"));
    QCOMPARE(status.title(), QString::fromUtf8("Preparing download…"));
    QCOMPARE(status.telemetry(), VideoTransferTelemetry());
    QCOMPARE(status.elapsed(), 0);
    QVERIFY(!status.startedAt());
    status.updateElapsed(); // not started: nothing
    QCOMPARE(status.elapsed(), 0);
}

void BrowserDownloadStatusTest::startAndElapsed()
{
    BrowserDownloadStatus status;
    const auto start = BrowserDownloadStatus::Clock::time_point(100s);
    status.markDownloading(start);
    // The second call must not move the start: counted from 130 s, the 42.9 s below would read 12
    // instead of 42. The part of a second is cut off, not rounded.
    status.markDownloading(start + 30s);
    QCOMPARE(status.startedAt(), start);
    QCOMPARE(status.message(), QStringLiteral("Downloading"));
    status.updateElapsed(start + 42s + 900ms);
    QCOMPARE(status.elapsed(), 42);
}

void BrowserDownloadStatusTest::metadata()
{
    BrowserDownloadStatus status;
    // An empty title must not wipe the placeholder, and nullopt further down keeps the earlier
    // value.
    status.updateMetadata(QString(), std::nullopt, std::nullopt);
    QCOMPARE(status.title(), QString::fromUtf8("Preparing download…"));
    status.updateMetadata(QStringLiteral("A clip"), QUrl("https://i.example/t.jpg"), 61.0);
    status.updateMetadata(std::nullopt, std::nullopt, std::nullopt);
    QCOMPARE(status.title(), QStringLiteral("A clip"));
    QCOMPARE(status.thumbnail(), QUrl("https://i.example/t.jpg"));
    QCOMPARE(status.duration().value_or(-1), 61.0);
    QCOMPARE(status.property("duration").toDouble(), 61.0);
}

void BrowserDownloadStatusTest::fractionNeverDrops()
{
    BrowserDownloadStatus status;
    const VideoTransferTelemetry bytes{10, std::nullopt, std::nullopt, false};
    // The progress object already holds 10 bytes here, yet the telemetry says 0 downloaded; it is
    // the telemetry that decides whether the fraction turns indeterminate.
    status.updateProgress(progressAt(std::nullopt), {0, std::nullopt, std::nullopt, false});
    QCOMPARE(status.fraction(), 0.0); // nothing arrived yet: stays at 0
    status.updateProgress(progressAt(std::nullopt), bytes);
    QVERIFY(!status.fraction()); // bytes arrive, share unknown: indeterminate
    QVERIFY(!status.property("fraction").isValid());
    QCOMPARE(status.telemetry(), bytes);
    status.updateProgress(progressAt(0.42), bytes);
    QCOMPARE(status.fraction(), 0.42);
    status.updateProgress(progressAt(0.30), bytes);
    QCOMPARE(status.fraction(), 0.42);
    status.updateProgress(progressAt(std::nullopt), bytes);
    QCOMPARE(status.fraction(), 0.42); // once known, never back to indeterminate
    // Even a full share is held at 0.99; 1.0 comes from finish() with a final size.
    status.updateProgress(progressAt(1.0), bytes);
    QCOMPARE(status.fraction(), 0.99);
}

void BrowserDownloadStatusTest::finishing()
{
    BrowserDownloadStatus status;
    const auto start = BrowserDownloadStatus::Clock::time_point(10s);
    status.markDownloading(start);
    status.updateProgress(progressAt(0.5), {500, 1000, 20, true});
    // Without a final size the fraction and the byte figures stay as they were, and the third
    // telemetry field is cleared. Elapsed is 13 s minus 10 s.
    status.finish(QStringLiteral("Download cancelled."), std::nullopt, start + 3s);
    QCOMPARE(status.message(), QStringLiteral("Download cancelled."));
    QCOMPARE(status.fraction(), 0.5);
    QCOMPARE(status.telemetry(), (VideoTransferTelemetry{500, 1000, std::nullopt, true}));
    QCOMPARE(status.elapsed(), 3);

    BrowserDownloadStatus done;
    done.updateProgress(progressAt(0.5), {500, 1000, 20, true});
    // The final size replaces both byte figures, 500 and 1000 here, and lifts the fraction from
    // 0.5 to 1.0.
    done.finish(QStringLiteral("Download complete"), 5'000'000);
    QCOMPARE(done.telemetry(), (VideoTransferTelemetry{5'000'000, 5'000'000, std::nullopt, false}));
    QCOMPARE(done.fraction(), 1.0);
}

void BrowserDownloadStatusTest::propertiesNotify()
{
    BrowserDownloadStatus status;
    QSignalSpy title(&status, &BrowserDownloadStatus::titleChanged);
    QSignalSpy fraction(&status, &BrowserDownloadStatus::fractionChanged);
    QSignalSpy telemetry(&status, &BrowserDownloadStatus::telemetryChanged);
    QSignalSpy message(&status, &BrowserDownloadStatus::messageChanged);
    QSignalSpy elapsed(&status, &BrowserDownloadStatus::elapsedChanged);

    status.updateMetadata(QStringLiteral("T"), std::nullopt, std::nullopt);
    status.updateMetadata(QStringLiteral("T"), std::nullopt, std::nullopt);
    QCOMPARE(title.count(), 1);
    status.updateProgress(progressAt(0.2), {200, 1000, 5, false});
    // The lower fraction is ignored and the telemetry is equal, so neither signal may fire a
    // second time.
    status.updateProgress(progressAt(0.1), {200, 1000, 5, false});
    QCOMPARE(fraction.count(), 1);
    QCOMPARE(telemetry.count(), 1);
    const auto start = BrowserDownloadStatus::Clock::time_point(0s);
    status.markDownloading(start);
    status.updateElapsed(start + 1s);
    // 1 s and 1.5 s are both 1 whole second, so the second call must stay silent.
    status.updateElapsed(start + 1500ms);
    QCOMPARE(message.count(), 1);
    QCOMPARE(elapsed.count(), 1);

    // QML reads the telemetry as a gadget.
    const auto figures = status.property("telemetry").value<VideoTransferTelemetry>();
    QCOMPARE(figures.downloaded, 200.0);
    QCOMPARE(status.property("title").toString(), QStringLiteral("T"));
}

QTEST_GUILESS_MAIN(BrowserDownloadStatusTest)
#include "tst_browser_download_status.moc"
