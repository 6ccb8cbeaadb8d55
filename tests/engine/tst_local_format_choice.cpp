/*
 * Checks that chooseFormats turns a probe's format list and a preset name into the right format
 * ids. Records are built by hand as JSON objects, since the presence or absence of a key is itself
 * part of what is tested. The data function fills a table of list, preset and expected ids, and
 * one test body runs the chooser on each row. Because the ids are compared as an ordered list, a
 * video stream must come before the audio stream paired with it. An empty expected list means that
 * nothing fits.
 */
#include "LocalFormatChoice.h"
#include "QualityPresets.h"

#include <QJsonValue>
#include <QtTest>

namespace {

// One format record; empty texts and a height or fps of 0 leave the key out.
QJsonObject format(const char *id, const char *ext, const char *vcodec, const char *acodec, double height = 0,
                   double fps = 0, const char *range = "")
{
    QJsonObject record{{"format_id", id}};
    // An empty text leaves the key absent rather than storing "", so a row can tell "none" (the
    // stream says it has no such codec) from a codec that was not reported.
    if (*ext)
        record.insert("ext", ext);
    if (*vcodec)
        record.insert("vcodec", vcodec);
    if (*acodec)
        record.insert("acodec", acodec);
    if (height)
        record.insert("height", height);
    if (fps)
        record.insert("fps", fps);
    if (*range)
        record.insert("dynamic_range", range);
    return record;
}

// Worst to best, as a video site's probe lists them.
const QList<QJsonObject> &siteFormats()
{
    // Built once and shared by the rows. The order is significant: when several records fit a
    // preset, the later one is expected, so moving an entry can change the results.
    static const QList<QJsonObject> list = {
        format("139", "m4a", "none", "mp4a.40.5"),
        format("140", "m4a", "none", "mp4a.40.2"),
        format("251", "webm", "none", "opus"),
        format("18", "mp4", "avc1", "mp4a.40.2", 360, 30),
        format("22", "mp4", "avc1", "mp4a.40.2", 720, 30),
        format("137", "mp4", "avc1", "none", 1080, 30),
        format("248", "webm", "vp9", "none", 1080, 30),
        format("299", "mp4", "avc1", "none", 1080, 60),
        format("313", "webm", "vp9", "none", 2160, 30),
        format("401", "mp4", "av01", "none", 2160, 60, "HDR10"),
        format("571", "mp4", "av01", "none", 4320, 30),
        format("272", "webm", "vp9", "none", 4320, 60),
    };
    return list;
}

QStringList ids(const QList<QJsonObject> &records)
{
    QStringList result;
    for (const auto &r : records)
        result.append(r.value("format_id").toString());
    return result;
}

} // namespace

class LocalFormatChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void emptyListGivesNothing();
    void choices_data();
    void choices();
};

void LocalFormatChoiceTest::emptyListGivesNothing()
{
    // An empty list must yield an empty answer for the presets of both kinds. The preset is the
    // failure message, because the loop has no row name to show which one broke.
    for (const QString &preset : videoFormats() + audioFormats())
        QVERIFY2(chooseFormats({}, preset).isEmpty(), qPrintable(preset));
}

void LocalFormatChoiceTest::choices_data()
{
    QTest::addColumn<QList<QJsonObject>>("formats");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("chosen");
    const auto &site = siteFormats();

    // 137 and 299 are both mp4 at 1080, and 299 comes later. 139 and 140 are both m4a, and 140
    // comes later. The taller 401 and 571 are over the cap.
    QTest::newRow("1080p") << site << "1080p MP4" << QStringList{"299", "140"};
    // At 720 or below the only mp4 records are 18 and 22. Both carry their own audio, so a single
    // id is expected.
    QTest::newRow("720p: capped") << site << "720p MP4" << QStringList{"22"};
    QTest::newRow("1080p 60fps") << site << "1080p 60fps MP4" << QStringList{"299", "140"};
    QTest::newRow("4K 60fps HDR") << site << "4K 60fps HDR (MP4)" << QStringList{"401", "140"};
    // 272 is the last video-only record and 251 the last audio-only one, so neither height caps
    // nor extensions play a part here.
    QTest::newRow("best original: any extension, last audio") << site << "Best Original Quality (MKV/WebM)"
                                                               << QStringList{"272", "251"};
    // 571 is expected although 272 has the same height, comes later and has the higher fps: the
    // mp4 and m4a pair goes first.
    QTest::newRow("8K: tall mp4 with m4a") << site << "8K Ultra HD (MP4/WebM)" << QStringList{"571", "140"};
    QTest::newRow("M4A") << site << "M4A" << QStringList{"140"};
    QTest::newRow("OPUS") << site << "OPUS (Best Efficiency)" << QStringList{"251"};
    QTest::newRow("MP3: last audio-only") << site << "MP3 Audio" << QStringList{"251"};
    // 401 at 2160 is expected and not 571 at 4320, which shows the height cap that an unrecognised
    // name gets.
    QTest::newRow("unknown preset reads as a 2160 video preset") << site << "Something" << QStringList{"401", "140"};

    const QList<QJsonObject> muxedOnly = {format("18", "mp4", "avc1", "mp4a", 360), format("22", "mp4", "avc1", "mp4a", 720)};
    QTest::newRow("M4A without audio-only: last format") << muxedOnly << "M4A" << QStringList{"22"};
    QTest::newRow("OPUS without audio-only: last format") << muxedOnly << "OPUS (Best Efficiency)" << QStringList{"22"};

    // The only mp4 stream is too tall for 1080p: the later rules decide.
    const QList<QJsonObject> tallMp4 = {format("a", "webm", "none", "opus"), format("v", "webm", "vp9", "none", 1080),
                                        format("t", "mp4", "avc1", "none", 2160)};
    QTest::newRow("1080p: tall mp4 capped away") << tallMp4 << "1080p MP4" << QStringList{"v", "a"};

    // 8K finds nothing when no video-only stream has audio of its own extension.
    const QList<QJsonObject> noMatch = {format("a", "ogg", "none", "vorbis"), format("v", "mp4", "avc1", "none", 4320),
                                        format("w", "webm", "vp9", "none", 2160)};
    QTest::newRow("8K: nothing matches") << noMatch << "8K Ultra HD (MP4/WebM)" << QStringList{};
    const QList<QJsonObject> webmOnly = {format("a", "webm", "none", "opus"), format("v", "mp4", "avc1", "none", 2160),
                                         format("w", "webm", "vp9", "none", 4320)};
    // The mp4 stream v has no m4a partner, while w shares webm with a. The pair is therefore
    // formed from w.
    QTest::newRow("8K: tall webm pair") << webmOnly << "8K Ultra HD (MP4/WebM)" << QStringList{"w", "a"};
    const QList<QJsonObject> muxed8K = {format("m", "mp4", "avc1", "", 4320), format("v", "webm", "vp9", "none", 4320)};
    QTest::newRow("8K: muxed fallback, absent acodec has audio") << muxed8K << "8K Ultra HD (MP4/WebM)"
                                                                 << QStringList{"m"};

    // A missing acodec: audio in the 60fps search, none in the plain mp4 search.
    const QList<QJsonObject> noAcodec = {format("x", "mp4", "avc1", "", 1080, 60), format("y", "mp4", "avc1", "", 720)};
    QTest::newRow("60fps: absent acodec counts as audio") << noAcodec << "1080p 60fps MP4" << QStringList{"x"};
    // Both records fit under 1080 and the later one, y, is expected although x is taller. Position
    // in the list decides, not height.
    QTest::newRow("1080p: absent acodec counts as none") << noAcodec << "1080p MP4" << QStringList{"y"};

    // 60fps needs m4a audio for a pair; without it a muxed 60fps stream, else the ordinary rules.
    const QList<QJsonObject> smoothWebmAudio = {format("a", "webm", "none", "opus"), format("v", "mp4", "avc1", "none", 1080, 60),
                                                format("m", "mp4", "avc1", "mp4a", 720, 60)};
    QTest::newRow("60fps without m4a: muxed 60fps") << smoothWebmAudio << "1080p 60fps MP4" << QStringList{"m"};
    const QList<QJsonObject> sdr = {format("a", "m4a", "none", "mp4a"), format("v", "mp4", "avc1", "none", 2160, 60, "SDR")};
    QTest::newRow("HDR preset, SDR stream: ordinary rules") << sdr << "4K 60fps HDR (MP4)" << QStringList{"v", "a"};
    const QList<QJsonObject> slow = {format("a", "m4a", "none", "mp4a"), format("v", "mp4", "avc1", "none", 1080, 30),
                                     format("w", "mp4", "avc1", "none", 720, 50)};
    // The result is w at 720 and 50 fps, not the taller v at 30 fps.
    QTest::newRow("60fps prefers the fast stream") << slow << "1080p 60fps MP4" << QStringList{"w", "a"};

    // Heights that are not whole numbers are not capped; "vcodec" missing means audio.
    const QList<QJsonObject> odd = {format("a", "mp3", "", "mp3"), format("v", "mp4", "avc1", "none", 1080.5)};
    // A cap of 360 would drop a height of 1080, but 1080.5 passes. The mp3 record has no vcodec
    // key and still serves as the audio half.
    QTest::newRow("fractional height stays, any audio pairs") << odd << "360p MP4" << QStringList{"v", "a"};
    const QList<QJsonObject> videoOnly = {format("v", "webm", "vp9", "none", 360)};
    QTest::newRow("lone video stream") << videoOnly << "360p MP4" << QStringList{"v"};
    QTest::newRow("best original without audio") << videoOnly << "Best Original Quality (MKV/WebM)" << QStringList{"v"};
}

void LocalFormatChoiceTest::choices()
{
    // The names and types fetched here must match the columns added in choices_data, or Qt Test
    // aborts the run.
    QFETCH(QList<QJsonObject>, formats);
    QFETCH(QString, preset);
    QFETCH(QStringList, chosen);
    QCOMPARE(ids(chooseFormats(formats, preset)), chosen);
}

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(LocalFormatChoiceTest)
#include "tst_local_format_choice.moc"
