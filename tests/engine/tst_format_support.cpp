// Which presets a probe supports, the fallback height, the sampled formats, the quick bit-rate
// estimate, and the container a downloaded file of unknown type turns out to be.
#include "FormatSupport.h"
#include "MediaProbe.h"
#include "QualityPresets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Support = VideoFormatSupport;
using Estimate = VideoFormatEstimate;
// Qt Test stores table values as QVariant, so each of these types has to be registered before it
// can serve as a column.
Q_DECLARE_METATYPE(VideoFormatSupport)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<VideoFormatEstimate>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A video stream without sound; its id is simply the height. Range and size are left out of the
// object when not given, so the code under test sees a missing field and not a zero or an empty
// text.
QJsonObject video(int height, double fps = 30, const char *range = nullptr, double filesize = 0)
{
    QJsonObject format{{"format_id", QString::number(height)}, {"ext", "mp4"}, {"vcodec", "avc1"},
                       {"acodec", "none"}, {"height", height}, {"fps", fps}};
    if (range)
        format.insert("dynamic_range", range);
    if (filesize)
        format.insert("filesize", filesize);
    return format;
}

// The counterpart of video(): sound only, in an m4a container. It has no height, so it adds
// nothing to the choice of a video preset.
QJsonObject audio(const char *codec = "mp4a.40.2", double filesize = 0)
{
    QJsonObject format{{"format_id", "a"}, {"ext", "m4a"}, {"vcodec", "none"}, {"acodec", codec}};
    if (filesize)
        format.insert("filesize", filesize);
    return format;
}

// Wraps the formats in a document with a title and a duration. Tests that need a malformed
// document write their JSON by hand instead.
QByteArray probe(const QJsonArray &formats, double duration = 60)
{
    return QJsonDocument(QJsonObject{{"title", "t"}, {"duration", duration}, {"formats", formats}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// The inputs are small JSON documents made by the helpers above, so no tool and no network is
// involved and every expected value can be worked out from the row itself.
class FormatSupportTest : public QObject {
    Q_OBJECT
private slots:
    void support_data();
    void support();
    void supportKeepsTheEstimate();
    void sampleAndTallest();
    void supportedPresetsKeepsOrder();
    void quickEstimate_data();
    void quickEstimate();
    void mediaExtension_data();
    void mediaExtension();
};

// "supported" has three answers: yes, no, and an empty optional for a probe that does not tell.
// The fallback height appears only beside a "no" for a video preset. "converted" says that an
// audio preset needs its source re-encoded.
void FormatSupportTest::support_data()
{
    QTest::addColumn<std::optional<QByteArray>>("json");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<std::optional<bool>>("supported");
    QTest::addColumn<std::optional<int>>("fallback");
    QTest::addColumn<bool>("converted");

    // Shared by two rows to separate height from frame rate: 1080 lines at 30 fps satisfy the
    // plain 1080p preset but not the 60 fps one, whose fallback is then the same 1080.
    const auto p1080at30 = probe({audio(), video(720), video(1080, 30)});
    QTest::newRow("1080p 60fps at fps 30") << std::optional(p1080at30) << "1080p 60fps MP4" << std::optional(false)
                                           << std::optional(1080) << false;
    QTest::newRow("1080p at fps 30") << std::optional(p1080at30) << "1080p MP4" << std::optional(true)
                                     << std::optional<int>() << false;
    // Nothing reaches 1080, so the tallest height on offer, 720, becomes the fallback.
    QTest::newRow("tallest 720, fallback 720") << std::optional(probe({video(480), video(720)})) << "1080p MP4"
                                               << std::optional(false) << std::optional(720) << false;
    // With nothing at or below 720 the fallback is 2160 and not the nearer 1440: here too the
    // tallest height is taken.
    QTest::newRow("only taller, fallback 2160") << std::optional(probe({video(1440), video(2160)})) << "720p MP4"
                                                << std::optional(false) << std::optional(2160) << false;
    QTest::newRow("best original with any video") << std::optional(probe({video(144)}))
                                                   << "Best Original Quality (MKV/WebM)" << std::optional(true)
                                                   << std::optional<int>() << false;
    // Height and frame rate both fit, so the dynamic range alone decides; the next row differs
    // only in that field.
    QTest::newRow("HDR wanted, SDR given") << std::optional(probe({video(2160, 60, "SDR")})) << "4K 60fps HDR (MP4)"
                                           << std::optional(false) << std::optional(2160) << false;
    QTest::newRow("HDR given") << std::optional(probe({video(2160, 60, "HDR10")})) << "4K 60fps HDR (MP4)"
                               << std::optional(true) << std::optional<int>() << false;
    // Without a single height the answer stays open instead of being "no", because a source that
    // reports no heights may still have a fitting video.
    QTest::newRow("no heights: undecided") << std::optional(probe({audio()})) << "720p MP4" << std::optional<bool>()
                                           << std::optional<int>() << false;
    QTest::newRow("audio present, mp3 converted") << std::optional(probe({audio(), video(720)})) << "MP3 Audio"
                                                  << std::optional(true) << std::optional<int>() << true;
    // The source is already AAC in m4a, so the stream can be kept and nothing is converted. The
    // MP3 row above starts from the same audio and does need it.
    QTest::newRow("audio present, m4a as is") << std::optional(probe({audio()})) << "M4A" << std::optional(true)
                                              << std::optional<int>() << false;
    // Each format states that it has no audio, so this is a firm "no", unlike the next two rows,
    // where one format leaves the question open. "converted" is still true here.
    QTest::newRow("all acodec none") << std::optional(probe({video(720), video(1080)})) << "MP3 192 kbps"
                                     << std::optional(false) << std::optional<int>() << true;
    // A missing "acodec" means unknown, not "none". One such format is enough to turn the "no" of
    // the previous row into an undecided answer.
    QJsonObject unknownAudio = video(720);
    unknownAudio.remove("acodec");
    QTest::newRow("one without acodec: undecided") << std::optional(probe({video(1080), unknownAudio})) << "FLAC (Lossless)"
                                                   << std::optional<bool>() << std::optional<int>() << false;
    QTest::newRow("empty object format: undecided") << std::optional(probe({video(1080), QJsonObject()})) << "OPUS (Best Efficiency)"
                                                    << std::optional<bool>() << std::optional<int>() << false;
    QTest::newRow("no probe") << std::optional<QByteArray>() << "1080p MP4" << std::optional<bool>()
                              << std::optional<int>() << false;
    // Valid JSON whose top level is an array is treated like having no probe.
    QTest::newRow("not an object") << std::optional<QByteArray>("[1,2]") << "1080p MP4" << std::optional<bool>()
                                   << std::optional<int>() << false;
    QTest::newRow("empty formats") << std::optional(probe({})) << "MP3 Audio" << std::optional<bool>()
                                   << std::optional<int>() << false;
    // Entries that are not objects are passed over, which leaves nothing to judge by.
    QTest::newRow("formats not objects") << std::optional<QByteArray>(R"({"formats":[1,"a",null]})") << "720p MP4"
                                         << std::optional<bool>() << std::optional<int>() << false;
}

void FormatSupportTest::support()
{
    QFETCH(std::optional<QByteArray>, json);
    QFETCH(QString, preset);
    QFETCH(std::optional<bool>, supported);
    QFETCH(std::optional<int>, fallback);
    QFETCH(bool, converted);
    const Support found = formatSupport(preset, json);
    QCOMPARE(found.supported, supported);
    QCOMPARE(found.fallbackHeight, fallback);
    QCOMPARE(found.converted, converted);
}

void FormatSupportTest::supportKeepsTheEstimate()
{
    // The expected size is the sum of both streams: 2000000 + 10000000 = 12000000. The estimate
    // also names the height it was made for, 720, since 1080p is not available.
    const QByteArray json = probe({audio("mp4a.40.2", 2000000), video(720, 30, nullptr, 10000000)});
    // Unsupported video presets keep the estimate of what would be picked instead.
    QCOMPARE(formatSupport("1080p MP4", json).estimate, std::optional(Estimate{12000000, false, 720}));
    // No audio stream at all: no estimate.
    QCOMPARE(formatSupport("M4A", probe({video(720, 30, nullptr, 10000000)})).estimate, std::optional<Estimate>());
}

void FormatSupportTest::sampleAndTallest()
{
    const QJsonObject first{{"title", "one"}, {"formats", QJsonArray{video(480), video(1080)}}};
    // Only the first entry has formats, so the sample must be that entry itself, recognisable by
    // its title, and not the surrounding playlist.
    const QJsonObject playlist{{"title", "list"}, {"entries", QJsonArray{first, QJsonObject{{"title", "two"}}}}};
    const auto sample = formatSampleJSON(QJsonDocument(playlist).toJson());
    QVERIFY(sample);
    QCOMPARE(QJsonDocument::fromJson(*sample).object().value("title").toString(), QStringLiteral("one"));
    QCOMPARE(tallestVideoHeight(*sample), std::optional(1080));
    // The top level has no formats: tallest looks at no entries.
    QCOMPARE(tallestVideoHeight(QJsonDocument(playlist).toJson()), std::optional<int>());
    // An entry with an empty format list cannot serve as a sample, so the result is the same as
    // for text that is not JSON.
    QCOMPARE(formatSampleJSON(R"({"entries":[{"title":"x","formats":[]}]})"), std::optional<QByteArray>());
    QCOMPARE(formatSampleJSON("not json"), std::optional<QByteArray>());
    // The 4320 entry has a height but "none" as its video codec, so it does not count as video and
    // 2160 stays the tallest.
    QCOMPARE(tallestVideoHeight(probe({audio(), video(2160), QJsonObject{{"vcodec", "none"}, {"height", 4320}}})),
             std::optional(2160));
}

void FormatSupportTest::supportedPresetsKeepsOrder()
{
    const QStringList presets = {"1080p MP4", "720p MP4", "M4A", "480p MP4"};
    // Without a probe nothing can be ruled out, so the whole list comes back.
    QCOMPARE(supportedPresets(presets, std::nullopt), presets);
    // Only 1080p drops out, since the tallest video is 720. The rest keep the order they were
    // given in, with M4A still between the two video presets.
    QCOMPARE(supportedPresets(presets, probe({audio(), video(480), video(720)})),
             QStringList({"720p MP4", "M4A", "480p MP4"}));
}

// The expected sizes come from a fixed rate per preset multiplied by the duration. The flag is
// true because the size is worked out from a rate, whereas a sum of known file sizes carries
// false. The height is 0 because no actual format was chosen.
void FormatSupportTest::quickEstimate_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<std::optional<Estimate>>("expected");
    // 210000000 bytes over 600 s is 350000 bytes a second, or 2.8 Mbit/s.
    QTest::newRow("720p 600 s") << 600.0 << "720p MP4" << std::optional(Estimate{210000000, true, 0});
    // 14400000 bytes over 600 s is 24000 bytes a second, or 192 kbit/s.
    QTest::newRow("M4A 600 s") << 600.0 << "M4A" << std::optional(Estimate{14400000, true, 0});
    // The longer label is understood as well as the short form: 37500000 / 600 = 62500 bytes a
    // second, or 500 kbit/s.
    QTest::newRow("display label") << 600.0 << "Very Low (240p MP4)" << std::optional(Estimate{37500000, true, 0});
    QTest::newRow("480p 300 s") << 300.0 << "480p MP4" << std::optional(Estimate{45000000, true, 0});
    // This row and the next three have no usable length: a duration must be finite and greater
    // than zero, otherwise there is no estimate rather than one of 0 bytes.
    QTest::newRow("zero") << 0.0 << "720p MP4" << std::optional<Estimate>();
    QTest::newRow("negative") << -5.0 << "720p MP4" << std::optional<Estimate>();
    QTest::newRow("NaN") << qQNaN() << "720p MP4" << std::optional<Estimate>();
    QTest::newRow("infinite") << qInf() << "720p MP4" << std::optional<Estimate>();
    // The duration is finite and positive, but the product lies far beyond a 64-bit integer, so it
    // must be refused before it is converted.
    QTest::newRow("overflow") << 1e300 << "8K Ultra HD (MP4/WebM)" << std::optional<Estimate>();
    // The duration is fine here; this preset has no fixed quality, so there is no rate to multiply
    // by.
    QTest::newRow("best original") << 600.0 << "Best Original Quality (MKV/WebM)" << std::optional<Estimate>();
}

void FormatSupportTest::quickEstimate()
{
    QFETCH(double, duration);
    QFETCH(QString, preset);
    QFETCH(std::optional<Estimate>, expected);
    QCOMPARE(quickEstimateBytes(duration, preset), expected);
}

void FormatSupportTest::mediaExtension_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("extension");
    // Builds output in the form of ffprobe's JSON. Without a brand the tags are left out
    // altogether, as in containers that have none. "attached_pic" 0 marks each stream as a real
    // one and not a cover picture.
    const auto doc = [](const char *format, const char *brand, QList<std::pair<const char *, const char *>> streams) {
        QJsonArray list;
        for (const auto &[type, codec] : streams)
            list.append(QJsonObject{{"codec_type", type}, {"codec_name", codec},
                                    {"disposition", QJsonObject{{"attached_pic", 0}}}});
        QJsonObject formatObject{{"format_name", format}};
        if (brand)
            formatObject.insert("tags", QJsonObject{{"major_brand", brand}});
        return QJsonDocument(QJsonObject{{"streams", list}, {"format", formatObject}}).toJson();
    };
    // ffprobe reports this same list of names for MP4, M4A and QuickTime files, so the name alone
    // cannot give the extension; the brand and the kinds of streams have to decide.
    const char *mp4 = "mov,mp4,m4a,3gp,3g2,mj2";
    QTest::newRow("mp4 video") << doc(mp4, "isom", {{"video", "h264"}, {"audio", "aac"}}) << std::optional<QString>("mp4");
    // Brands are always four characters, padded with spaces, so the trailing space here and the
    // two in "qt  " below are part of the value.
    QTest::newRow("mp4 audio only") << doc(mp4, "M4A ", {{"audio", "aac"}}) << std::optional<QString>("m4a");
    QTest::newRow("quicktime") << doc(mp4, "qt  ", {{"video", "prores"}}) << std::optional<QString>("mov");
    QTest::newRow("webm codecs") << doc("matroska,webm", nullptr, {{"video", "vp9"}, {"audio", "opus"}})
                                 << std::optional<QString>("webm");
    // Differs from the row above only in the video codec: H.264 is not allowed in WebM, so the
    // same container name now means mkv.
    QTest::newRow("matroska h264") << doc("matroska,webm", nullptr, {{"video", "h264"}, {"audio", "opus"}})
                                   << std::optional<QString>("mkv");
    // For Ogg the audio codec settles it: Opus gets its own extension, while Vorbis in the next
    // row keeps ogg.
    QTest::newRow("ogg opus") << doc("ogg", nullptr, {{"audio", "opus"}}) << std::optional<QString>("opus");
    QTest::newRow("ogg vorbis") << doc("ogg", nullptr, {{"audio", "vorbis"}}) << std::optional<QString>("ogg");
    QTest::newRow("mp3") << doc("mp3", nullptr, {{"audio", "mp3"}}) << std::optional<QString>("mp3");
    QTest::newRow("adts aac") << doc("aac", nullptr, {{"audio", "aac"}}) << std::optional<QString>("aac");
    // A known container is not enough; without any stream there is no media to name.
    QTest::newRow("no streams") << doc(mp4, "isom", {}) << std::optional<QString>();
    // A subtitle stream alone does not make a media file either, although the container is one
    // that is otherwise accepted.
    QTest::newRow("subtitles only") << doc("matroska,webm", nullptr, {{"subtitle", "webvtt"}}) << std::optional<QString>();
    QTest::newRow("other container") << doc("avi", nullptr, {{"video", "mpeg4"}}) << std::optional<QString>();
    // Text printed ahead of the JSON must be skipped, so that a warning in the tool's output does
    // not hide a good answer.
    QTest::newRow("noise before json") << "[warn] x\n" + doc("flac", nullptr, {{"audio", "flac"}})
                                       << std::optional<QString>("flac");
    QTest::newRow("not json") << QByteArray("nothing") << std::optional<QString>();
}

void FormatSupportTest::mediaExtension()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, extension);
    // An empty optional stands for "no media file that can be named", whether the JSON is
    // unreadable, the container is unknown or the streams do not fit.
    QCOMPARE(mediaExtensionFromProbe(json), extension);
}

QTEST_GUILESS_MAIN(FormatSupportTest)
#include "tst_format_support.moc"
