/*
 * Checks the progress, rate and ETA logic of a video transfer through hand-built values, with no
 * network or real clock: the rate meter is given its times as plain numbers. Progress states are
 * filled field by field and then asked for fraction, percentage, total and high-water mark.
 * Telemetry values and the free text functions are compared with the exact strings a user would
 * read. Table-driven tests take their rows from the function of the same name ending in _data,
 * while the others build their cases inline. The last test repeats some of the checks under a
 * German locale, which it sets for the whole process and then puts back.
 */
#include "VideoOverallProgress.h"
#include "VideoRateMeter.h"
#include "VideoTransferTelemetry.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

using Stream = VideoOverallProgress::Stream;
// QTest::addColumn needs a type known to Qt's meta-type system, and the macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(VideoOverallProgress)

namespace {

// Leaving out the total means a stream of unknown size. The fragment fields keep their defaults,
// so tests that need them set them afterwards.
Stream stream(double received, std::optional<double> total = std::nullopt, bool approximate = false)
{
    Stream s;
    s.received = received;
    s.total = total;
    s.approximate = approximate;
    return s;
}

} // namespace

class TransferProgressTest : public QObject {
    Q_OBJECT
private slots:
    void fractionAndPercent_data();
    void fractionAndPercent();
    void estimateOverrunHoldsAt99();
    void totalsAndApproximation();
    void constructorKeepsOnlyUsableEstimates();
    void raiseHighWaterNeedsAnEstimate();
    void etaText_data();
    void etaText();
    void megabytesText_data();
    void megabytesText();
    void telemetryTexts();
    void rateMeter();
    void rateMeterWindow();
    void numbersIgnoreTheUserLocale();
};

// Fraction and percentage over hand-built progress states; NaN in the table stands for "none".
void TransferProgressTest::fractionAndPercent_data()
{
    QTest::addColumn<VideoOverallProgress>("progress");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("percent");
    const double none = std::nan("");

    QTest::newRow("empty") << VideoOverallProgress() << 0.0 << "0%";
    QTest::newRow("estimate, nothing received") << VideoOverallProgress(1000, false) << 0.0 << "0%";

    VideoOverallProgress p;
    // 12.3456% tells flooring from rounding: flooring gives 12.34%, rounding would give 12.35%.
    // Each row stores its own copy of p, so p can be changed for the next row.
    p.streams.insert("a", stream(123456, 1000000));
    QTest::newRow("plain fraction floors") << p << 0.123456 << "12.34%";
    p.streams["a"] = stream(50, 1000000);
    QTest::newRow("tiny fraction") << p << 0.00005 << "0.00%";
    p.streams["a"] = stream(1000, 1000);
    QTest::newRow("complete without estimate shows 100%") << p << 1.0 << "100%";
    p.streams["a"] = stream(10);
    // The percent column is not compared when the fraction is NaN, so the empty string is only a
    // filler.
    QTest::newRow("bytes without total: unknown") << p << none << "";

    VideoOverallProgress fragments;
    Stream f1 = stream(10), f2 = stream(20);
    // No stream has a byte total here, so the fraction has to come from the fragment counts: 3 + 2
    // of 10 + 10 is 0.25.
    f1.fragments = 3, f1.fragmentCount = 10, f2.fragments = 2, f2.fragmentCount = 10;
    fragments.streams = {{"v", f1}, {"a", f2}};
    QTest::newRow("fragments only") << fragments << 0.25 << "25.00%";

    VideoOverallProgress held(1000, false);
    held.highWater = 0.5;
    // The stream alone would give 100 / 1000 = 0.1, which must not pull the shown value back below
    // the mark of 0.5.
    held.streams.insert("a", stream(100));
    QTest::newRow("high water holds when streams know less") << held << 0.5 << "50.00%";
    held.finished = true;
    QTest::newRow("finished") << held << 1.0 << "100%";

    VideoOverallProgress accepting(std::nullopt, true);
    accepting.streams.insert("a", stream(10));
    QTest::newRow("accepting estimates, unknown total") << accepting << none << "";
    accepting.fragmentFraction = 0.3;
    QTest::newRow("fragment fraction counts") << accepting << 0.3 << "30.00%";
}

void TransferProgressTest::fractionAndPercent()
{
    QFETCH(VideoOverallProgress, progress);
    QFETCH(double, fraction);
    QFETCH(QString, percent);
    // Returning early keeps the checks below from dereferencing an empty optional.
    if (std::isnan(fraction)) {
        QVERIFY(!progress.fraction());
        QVERIFY(!progress.percentText());
        return;
    }
    QVERIFY(progress.fraction());
    QCOMPARE(*progress.fraction(), fraction);
    QCOMPARE(progress.percentText().value_or("none"), percent);
}

void TransferProgressTest::estimateOverrunHoldsAt99()
{
    // 1500 bytes against an estimate of 1000 clamp the stream fraction to 1.0, but an estimate
    // can't prove completion. The overall fraction therefore stops at 0.99 until finished is set.
    VideoOverallProgress p(1000, false);
    p.streams.insert("a", stream(1500));
    QCOMPARE(*p.streamFraction(), 1.0);
    QCOMPARE(*p.fraction(), 0.99);
    QCOMPARE(*p.percentText(), QStringLiteral("99.00%"));
    p.finished = true;
    QCOMPARE(*p.percentText(), QStringLiteral("100%"));
}

void TransferProgressTest::totalsAndApproximation()
{
    VideoOverallProgress p(5000, false);
    QCOMPARE(p.totalBytes().value_or(-1), 5000.0);
    QVERIFY(p.isApproximate()); // no streams: the estimate stands in
    // One stream without a total makes the sum unusable, so the estimate of 5000 still stands in,
    // while received bytes add up regardless.
    p.streams = {{"v", stream(100, 3000)}, {"a", stream(50)}};
    QCOMPARE(p.receivedBytes(), 150.0);
    QCOMPARE(p.totalBytes().value_or(-1), 5000.0);
    QVERIFY(p.isApproximate());
    // Now both sizes are known, and 3000 + 1000 replaces the estimate even though it is lower.
    p.streams["a"].total = 1000;
    QCOMPARE(p.totalBytes().value_or(-1), 4000.0);
    QVERIFY(!p.isApproximate());
    // A single approximate stream is enough to make the whole total approximate.
    p.streams["a"].approximate = true;
    QVERIFY(p.isApproximate());

    VideoOverallProgress plain;
    plain.streams = {{"v", stream(100, 3000)}, {"a", stream(50)}};
    QVERIFY(!plain.totalBytes());
    QVERIFY(!plain.isApproximate());
}

void TransferProgressTest::constructorKeepsOnlyUsableEstimates()
{
    QCOMPARE(VideoOverallProgress(42, true).estimatedBytes.value_or(-1), 42.0);
    QVERIFY(VideoOverallProgress(42, true).acceptsStreamEstimates);
    // An unusable estimate is dropped as if none had been given.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        QVERIFY(!VideoOverallProgress(bad, false).estimatedBytes);
    QVERIFY(!VideoOverallProgress(std::nullopt, false).estimatedBytes);
}

void TransferProgressTest::raiseHighWaterNeedsAnEstimate()
{
    VideoOverallProgress plain;
    // With neither an estimate nor acceptance of stream estimates, the call leaves the mark at
    // zero.
    plain.raiseHighWater(0.5);
    QCOMPARE(plain.highWater, 0.0);
    VideoOverallProgress held(1000, false);
    held.raiseHighWater(0.5);
    // A lower value is ignored, since the mark only rises; below, 1.0 is capped to 0.99.
    held.raiseHighWater(0.3);
    QCOMPARE(held.highWater, 0.5);
    held.raiseHighWater(1.0);
    QCOMPARE(held.highWater, 0.99);
    VideoOverallProgress accepting(std::nullopt, true);
    accepting.raiseHighWater(0.25);
    QCOMPARE(accepting.highWater, 0.25);
}

void TransferProgressTest::etaText_data()
{
    QTest::addColumn<double>("seconds"); // NaN: none
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << std::nan("") << "ETA unavailable";
    QTest::newRow("negative") << -1.0 << "ETA unavailable";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "ETA unavailable";
    QTest::newRow("2^62") << std::ldexp(1.0, 62) << "ETA unavailable";
    // The value is 2^61 seconds, which is 640511947003803 h and 3152 s; the rest shows as 52m and
    // its 32 s are dropped.
    QTest::newRow("just below 2^62") << std::ldexp(1.0, 61) << "~640511947003803h 52m left";
    QTest::newRow("zero") << 0.0 << "~0s left";
    QTest::newRow("42") << 42.0 << "~42s left";
    QTest::newRow("59") << 59.0 << "~59s left";
    QTest::newRow("59.2 rounds up") << 59.2 << "~1m 0s left";
    QTest::newRow("65") << 65.0 << "~1m 5s left";
    // Rounding up comes before the split into units: 3599.4 becomes 3600 and so 1h 0m, not 59m
    // 60s.
    QTest::newRow("3599.4") << 3599.4 << "~1h 0m left";
    QTest::newRow("7500") << 7500.0 << "~2h 5m left";
}

void TransferProgressTest::etaText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::etaText(std::isnan(seconds) ? std::nullopt : std::optional<double>(seconds)), text);
}

void TransferProgressTest::megabytesText_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.0 MB";
    QTest::newRow("999999") << 999999.0 << "1.0 MB";
    QTest::newRow("1234567") << 1234567.0 << "1.2 MB";
    // A megabyte is 1,000,000 bytes here, and large values get no thousands separator.
    QTest::newRow("no grouping") << 12345678901.0 << "12345.7 MB";
}

void TransferProgressTest::megabytesText()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(::megabytesText(bytes), text);
}

void TransferProgressTest::telemetryTexts()
{
    VideoTransferTelemetry t{12'300'000, 45'000'000, 1'500'000, true};
    // 32.7 MB left at 1.5 MB/s is 21.8 s, rounded up to 22.
    QCOMPARE(t.progressText(), QString::fromUtf8("12.3 MB / ≈ 45.0 MB (32.7 MB left) · 1.5 MB/s · ~22s left"));
    t.approximate = false;
    t.speed.reset();
    QCOMPARE(t.progressText(), QString::fromUtf8("12.3 MB / 45.0 MB (32.7 MB left) · 0.0 MB/s · ETA unavailable"));

    // More received than expected leaves zero bytes, not -100, and the ETA is 0 even without a
    // speed.
    VideoTransferTelemetry done{500, 400, std::nullopt, false};
    QCOMPARE(done.etaSeconds().value_or(-1), 0.0);
    QCOMPARE(done.progressText(), QString::fromUtf8("0.0 MB / 0.0 MB (0.0 MB left) · 0.0 MB/s · ~0s left"));

    VideoTransferTelemetry unknown{2'000'000, std::nullopt, 1'000'000, false};
    QVERIFY(!unknown.etaSeconds());
    QCOMPARE(unknown.progressText(), QString::fromUtf8("2.0 MB / Size unavailable · 1.0 MB/s · ETA unavailable"));

    for (double speed : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        VideoTransferTelemetry stalled{10, 100, speed, false};
        QVERIFY2(!stalled.etaSeconds(), qPrintable(QString::number(speed)));
    }
    // (110 - 10) / 20 = 5 s. The parentheses around the braces keep the macro from splitting its
    // arguments at the inner commas.
    QCOMPARE(VideoTransferTelemetry({10, 110, 20, false}).etaSeconds().value_or(-1), 5.0);
}

void TransferProgressTest::rateMeter()
{
    VideoRateMeter meter;
    meter.add(0, 100.0);
    meter.add(500, 100.1); // too close to the previous sample
    QCOMPARE(meter.samples.size(), 1);
    meter.add(1000, 101.0);
    meter.add(3000, 102.0);
    // The rate spans first to last sample, 3000 bytes over 2 s; the query time of 102.5 decides
    // freshness and doesn't stretch the span.
    QCOMPARE(meter.rate(102.5).value_or(-1), 1500.0);
    QVERIFY(meter.isFresh(106.9));
    QVERIFY(!meter.isFresh(107.0));
    QVERIFY(!meter.rate(107.0)); // 5 s after the last sample

    meter.add(200, 103.0); // the count went backwards: a new stream
    QCOMPARE(meter.samples.size(), 1);
    // One sample has no span to measure, so there is no rate yet.
    QVERIFY(!meter.rate(103.0));

    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        meter.add(bad, 110.0);
    QCOMPARE(meter.samples.size(), 1);
    meter.add(0, 110); // zero is a count like any other
    QCOMPARE(meter.samples.size(), 1); // …but it went backwards from 200, so the window restarted
    QCOMPARE(meter.samples.first().bytes, 0.0);
}

void TransferProgressTest::rateMeterWindow()
{
    VideoRateMeter meter;
    for (int i = 0; i < 200; ++i)
        meter.add(i * 100.0, i * 0.25);
    // The last sample is at 49.75 s, so the window starts at 34.75 s and holds 15 / 0.25 + 1
    // samples. Multiples of 0.25 are exact in binary, which allows the exact comparison of times.
    QCOMPARE(meter.samples.size(), 61); // 15 s at 0.25 s steps, both ends included
    QCOMPARE(meter.samples.first().time, 199 * 0.25 - 15);

    VideoRateMeter dense; // 100 samples already, all inside the window
    for (int i = 0; i < 100; ++i)
        dense.samples.append({i * 0.125, double(i)});
    // The samples cover less than 15 s, so age removes none of them. The limit of 100 samples
    // does, pushing out the oldest, whose byte count was 0.
    dense.add(100, 12.625);
    QCOMPARE(dense.samples.size(), 100);
    QCOMPARE(dense.samples.first().bytes, 1.0);
    QCOMPARE(dense.samples.last().bytes, 100.0);

    VideoRateMeter same;
    same.samples = {{5, 10}, {5, 20}};
    QVERIFY(!same.rate(5)); // no time between the samples
}

// Under a decimal-comma locale every number must still read "1.2", never "1,2".
void TransferProgressTest::numbersIgnoreTheUserLocale()
{
    const QLocale previous;
    // Copied into a string because a later setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const bool cLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE");
    if (!cLocale)
        qInfo("de_DE is not installed for the C library; testing with Qt's default locale only");
    // Confirms that the decimal comma is really in force; otherwise the checks below would prove
    // nothing.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));

    QCOMPARE(::megabytesText(1'234'567), QStringLiteral("1.2 MB"));
    QCOMPARE(VideoTransferTelemetry({12'300'000, 45'000'000, 1'500'000, true}).progressText(),
             QString::fromUtf8("12.3 MB / ≈ 45.0 MB (32.7 MB left) · 1.5 MB/s · ~22s left"));
    VideoOverallProgress p;
    p.streams.insert("a", stream(123456, 1000000));
    QCOMPARE(*p.percentText(), QStringLiteral("12.34%"));
    VideoOverallProgress plan(1000, false);
    // Covers the opposite direction, text to number: 2500.5 must be parsed with a dot and end up
    // as the total of stream f.
    QCOMPARE(plan.ingest(u"ZELTRA_PLAN:x|f|2500.5|NA"), VideoOverallProgress::Ingested::plan);
    QCOMPARE(plan.streams["f"].total.value_or(-1), 2500.5);

    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);
}

QTEST_GUILESS_MAIN(TransferProgressTest)
#include "tst_transfer_progress.moc"
