/*
 * Checks the functions that turn typed clip times into seconds, accept or refuse a start and end
 * pair, and build the yt-dlp arguments and the label for it. Three of the tests are tables: a slot
 * whose name ends in _data fills the rows, and QtTest runs its partner once per row. An empty
 * optional in a result column means that the input must be refused.
 */
#include "VideoClipRange.h"

#include <QtTest>

#include <limits>

using OptSeconds = std::optional<qint64>;
// addColumn and QFETCH look types up in Qt's meta-type system, so the optional is declared to it.
Q_DECLARE_METATYPE(OptSeconds)

class ClipRangeTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void validate_data();
    void validate();
    void labels_data();
    void labels();
    void arguments();
};

void ClipRangeTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptSeconds>("seconds");
    QTest::newRow("m:ss") << "1:05" << OptSeconds(65);
    QTest::newRow("h:mm:ss padded") << " 0:00:09 " << OptSeconds(9);
    QTest::newRow("line breaks") << "\n1:00:00\t" << OptSeconds(3600);
    // The first of two pieces may pass 59: 90 × 60 = 5400. With three pieces the middle one may
    // not, as the 1:60:00 row shows.
    QTest::newRow("90 minutes") << "90:00" << OptSeconds(5400);
    // 9999 is the largest first piece: 9999 × 60 + 59 = 599999. One more is refused in both forms.
    QTest::newRow("largest two-part") << "9999:59" << OptSeconds(599999);
    QTest::newRow("largest three-part") << "9999:59:59" << OptSeconds(9999LL * 3600 + 59 * 60 + 59);
    QTest::newRow("seconds 60") << "1:60" << OptSeconds();
    QTest::newRow("middle 60") << "1:60:00" << OptSeconds();
    QTest::newRow("bare number") << "65" << OptSeconds();
    QTest::newRow("four pieces") << "1:2:3:4" << OptSeconds();
    QTest::newRow("negative") << "-1:00" << OptSeconds();
    QTest::newRow("plus sign") << "+1:00" << OptSeconds();
    QTest::newRow("decimal") << "1:05.5" << OptSeconds();
    QTest::newRow("inner space") << "1: 05" << OptSeconds();
    QTest::newRow("empty piece") << "1::05" << OptSeconds();
    QTest::newRow("trailing colon") << "1:" << OptSeconds();
    QTest::newRow("empty") << "" << OptSeconds();
    QTest::newRow("hours over 9999") << "10000:00:00" << OptSeconds();
    QTest::newRow("minutes over 9999") << "10000:00" << OptSeconds();
    // Too many digits for a 64-bit integer: the text must be refused, not wrapped to some other
    // number.
    QTest::newRow("overflowing piece") << "99999999999999999999999:00" << OptSeconds();
    // Unicode counts these as digits and they spell 1:05, but a time has to be typed in ASCII
    // digits.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١:٠٥") << OptSeconds();
    QTest::newRow("fullwidth digits") << QString::fromUtf8("１:０５") << OptSeconds();
}

void ClipRangeTest::parse()
{
    QFETCH(QString, text);
    QFETCH(OptSeconds, seconds);
    QCOMPARE(parseClipTime(text), seconds);
}

using OptDuration = std::optional<double>;
using OptRange = std::optional<VideoClipRange>;
Q_DECLARE_METATYPE(OptDuration)
Q_DECLARE_METATYPE(OptRange)

void ClipRangeTest::validate_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<OptDuration>("duration");
    QTest::addColumn<OptRange>("range");
    // The end, 60 s, lies past a 30 s video, so the pair is refused rather than shortened to fit.
    QTest::newRow("defaults, 30 s video") << "00:00" << "01:00" << OptDuration(30) << OptRange();
    QTest::newRow("defaults, no duration") << "00:00" << "01:00" << OptDuration() << OptRange(VideoClipRange{0, 60});
    // Zero, NaN and infinity are treated like a missing duration: no upper limit is applied.
    QTest::newRow("defaults, zero duration") << "00:00" << "01:00" << OptDuration(0) << OptRange(VideoClipRange{0, 60});
    QTest::newRow("nan duration") << "00:00" << "01:00" << OptDuration(std::numeric_limits<double>::quiet_NaN())
                                  << OptRange(VideoClipRange{0, 60});
    QTest::newRow("infinite duration") << "00:00" << "01:00" << OptDuration(std::numeric_limits<double>::infinity())
                                       << OptRange(VideoClipRange{0, 60});
    // The end may equal the duration but not pass it, and 59.9 is not rounded up to 60.
    QTest::newRow("end equals duration") << "0:10" << "1:00" << OptDuration(60) << OptRange(VideoClipRange{10, 60});
    QTest::newRow("end just past duration") << "0:10" << "1:00" << OptDuration(59.9) << OptRange();
    QTest::newRow("start equals end") << "1:00" << "1:00" << OptDuration() << OptRange();
    QTest::newRow("start after end") << "2:00" << "1:00" << OptDuration() << OptRange();
    QTest::newRow("bad start") << "x" << "1:00" << OptDuration() << OptRange();
    QTest::newRow("bad end") << "0:00" << "1:60" << OptDuration() << OptRange();
}

void ClipRangeTest::validate()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(OptDuration, duration);
    QFETCH(OptRange, range);
    QCOMPARE(validateClipRange(start, end, duration), range);
}

void ClipRangeTest::labels_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("label");
    // qint64 is spelled out because QtTest checks a value against its column's type, and a plain
    // int would not match.
    QTest::newRow("0") << qint64(0) << "00m00s";
    QTest::newRow("65") << qint64(65) << "01m05s";
    QTest::newRow("3599") << qint64(3599) << "59m59s";
    // Hours appear from 3600 on and are not padded, while minutes and seconds keep two digits:
    // 3725 = 3600 + 2 × 60 + 5 gives 1h02m05s.
    QTest::newRow("3600") << qint64(3600) << "1h00m00s";
    QTest::newRow("3725") << qint64(3725) << "1h02m05s";
    QTest::newRow("36000") << qint64(36000) << "10h00m00s";
}

void ClipRangeTest::labels()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, label);
    QCOMPARE(clipTimeLabel(seconds), label);
}

void ClipRangeTest::arguments()
{
    // In yt-dlp the star marks a time range instead of a chapter name, and the last option forces
    // key frames at the cuts, so the clip begins and ends where asked. The range is in plain
    // seconds, unlike the label, where 65 becomes 01m05s.
    QCOMPARE(clipArguments(65, 130),
             QStringList({"--download-sections", "*65-130", "--force-keyframes-at-cuts"}));
    QCOMPARE(clipLabel(65, 130), QStringLiteral("[01m05s-02m10s]"));
    QCOMPARE(clipLabel(0, 3600), QStringLiteral("[00m00s-1h00m00s]"));
}

QTEST_GUILESS_MAIN(ClipRangeTest)
#include "tst_clip_range.moc"
