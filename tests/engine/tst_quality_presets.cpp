/*
 * Checks how a preset name is turned into a height cap, a yt-dlp format selector and a full
 * argument list, with and without ffmpeg. Expected values come from a table with one row per name,
 * filled through helpers that build the parts shared by the video or audio rows. Names that match
 * no preset are included, to fix what they fall back to. A separate test checks the two lists of
 * names and that audioCodec tells them apart.
 */
#include "QualityPresets.h"

#include <QtTest>

#include <limits>

class QualityPresetsTest : public QObject {
    Q_OBJECT
private slots:
    void catalogue();
    void everyPreset_data();
    void everyPreset();
};

// The sizes and end entries are fixed here, so adding, removing or moving a preset can mean
// updating this test as well as the table below. The loops use audioCodec as the dividing line: it
// must give nothing for a video name and a codec for an audio name.
void QualityPresetsTest::catalogue()
{
    QCOMPARE(videoFormats().size(), 13);
    QCOMPARE(audioFormats().size(), 7);
    QCOMPARE(videoFormats().first(), QStringLiteral("8K Ultra HD (MP4/WebM)"));
    QCOMPARE(videoFormats().last(), QStringLiteral("Best Original Quality (MKV/WebM)"));
    QCOMPARE(audioFormats().last(), QStringLiteral("OPUS (Best Efficiency)"));
    for (const QString &name : videoFormats())
        QVERIFY2(!audioCodec(name), qPrintable(name));
    for (const QString &name : audioFormats())
        QVERIFY2(audioCodec(name), qPrintable(name));
}

// Every preset and alias, each with and without ffmpeg: height cap, selector and the argument list.
void QualityPresetsTest::everyPreset_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("withFFmpeg");
    QTest::addColumn<QStringList>("withoutFFmpeg");

    // Derives both argument lists from one row. With ffmpeg, separate video and audio streams can
    // be merged, so the full selector is used. Without it, a single ready-made file is requested:
    // a height of 720 gives "best[height<=720]/best", where the second choice applies if nothing
    // fits the cap. The largest qint64 means no cap and gives plain "best".
    const auto video = [](const char *name, qint64 height, const QString &selector, const QString &container) {
        const QStringList with = {"-S", "res,br", "-f", selector, "--merge-output-format", container};
        const QStringList without = height == std::numeric_limits<qint64>::max()
            ? QStringList{"-f", "best"}
            : QStringList{"-f", QStringLiteral("best[height<=%1]/best").arg(height)};
        QTest::newRow(name) << QString::fromUtf8(name) << height << selector << with << without;
    };
    // Builds the usual chain, tried from left to right: an mp4 video with m4a audio, a single mp4
    // file, any pair, then any single file, each within the cap. The last two use "<=?", which
    // also accepts formats whose height is unknown, so they serve as a final resort.
    const auto plain = [](int h) {
        const QString H = QStringLiteral("[height<=%1]").arg(h);
        const QString unknown = QStringLiteral("[height<=?%1]").arg(h);
        return "bv[ext=mp4]" + H + "+ba[ext=m4a]/b[ext=mp4]" + H + "/bv" + H + "+ba/b" + H + "/bv" + unknown + "+ba/b" + unknown;
    };

    // The first two choices combine <=4320 with >=4320, which demands exactly 4320. Lower heights
    // are accepted after that, so a video without an 8K version still downloads.
    video("8K Ultra HD (MP4/WebM)", 4320,
          "bv[ext=mp4][height<=4320][height>=4320]+ba[ext=m4a]/bv[ext=webm][height<=4320][height>=4320]+ba[ext=webm]/"
          "bv[ext=mp4][height<=4320]+ba[ext=m4a]/bv[ext=webm][height<=4320]+ba[ext=webm]/b[ext=mp4][height<=4320]/"
          "b[ext=webm][height<=4320]/bv[height<=?4320]+ba/b[height<=?4320]",
          "mp4/webm");
    // The first two choices ask for at least 50 fps and a dynamic range that starts with "HDR", so
    // HDR10 matches too. What follows is the same chain as plain(2160).
    video("4K 60fps HDR (MP4)", 2160,
          "bv[ext=mp4][height<=2160][fps>=50][dynamic_range^=HDR]+ba[ext=m4a]/b[ext=mp4][height<=2160][fps>=50]"
          "[dynamic_range^=HDR]/bv[ext=mp4][height<=2160]+ba[ext=m4a]/b[ext=mp4][height<=2160]/bv[height<=2160]+ba/"
          "b[height<=2160]/bv[height<=?2160]+ba/b[height<=?2160]",
          "mp4");
    video("4K MP4", 2160,
          "bv[ext=mp4][height<=2160]+ba[ext=m4a]/b[ext=mp4][height<=2160]/bv[height<=2160]+ba/b[height<=2160]/bv[height<=?2160]+ba/b[height<=?2160]", "mp4");
    // The limit of 50 lets 50 fps videos count as well as 60. If none exists, the rest is the
    // plain(1440) chain with no frame rate condition.
    video("2K 60fps (MP4)", 1440,
          "bv[ext=mp4][height<=1440][fps>=50]+ba[ext=m4a]/b[ext=mp4][height<=1440][fps>=50]/bv[ext=mp4][height<=1440]"
          "+ba[ext=m4a]/b[ext=mp4][height<=1440]/bv[height<=1440]+ba/b[height<=1440]/bv[height<=?1440]+ba/"
          "b[height<=?1440]",
          "mp4");
    video("2K MP4", 1440, plain(1440), "mp4");
    video("1080p 60fps MP4", 1080,
          "bv[ext=mp4][height<=1080][fps>=50]+ba[ext=m4a]/b[ext=mp4][height<=1080][fps>=50]/bv[ext=mp4][height<=1080]"
          "+ba[ext=m4a]/b[ext=mp4][height<=1080]/bv[height<=1080]+ba/b[height<=1080]/bv[height<=?1080]+ba/"
          "b[height<=?1080]",
          "mp4");
    video("1080p MP4", 1080,
          "bv[ext=mp4][height<=1080]+ba[ext=m4a]/b[ext=mp4][height<=1080]/bv[height<=1080]+ba/b[height<=1080]/bv[height<=?1080]+ba/b[height<=?1080]", "mp4");
    video("720p 60fps MP4", 720,
          "bv[ext=mp4][height<=720][fps>=50]+ba[ext=m4a]/b[ext=mp4][height<=720][fps>=50]/bv[ext=mp4][height<=720]"
          "+ba[ext=m4a]/b[ext=mp4][height<=720]/bv[height<=720]+ba/b[height<=720]/bv[height<=?720]+ba/"
          "b[height<=?720]",
          "mp4");
    video("720p MP4", 720, plain(720), "mp4");
    video("480p MP4", 480,
          "bv[ext=mp4][height<=480]+ba[ext=m4a]/b[ext=mp4][height<=480]/bv[height<=480]+ba/b[height<=480]/bv[height<=?480]+ba/b[height<=?480]", "mp4");
    video("360p MP4", 360, plain(360), "mp4");
    // The name contains no number, so the cap of 240 cannot be read from its text.
    video("Very Low MP4", 240,
          "bv[ext=mp4][height<=240]+ba[ext=m4a]/b[ext=mp4][height<=240]/bv[height<=240]+ba/b[height<=240]/bv[height<=?240]+ba/b[height<=?240]", "mp4");
    // This row takes the uncapped branch of the helper, so no height filter may appear in either
    // argument list.
    video("Best Original Quality (MKV/WebM)", std::numeric_limits<qint64>::max(), "bv+ba/b", "mkv/webm");
    // Not a preset name: a video preset capped at 2160.
    video("Very Low (240p MP4)", 2160, plain(2160), "mp4");
    video("", 2160, plain(2160), "mp4");
    video("720p mp4", 2160, plain(2160), "mp4"); // names are case-sensitive

    const auto audio = [](const char *name, const QString &selector, const QStringList &arguments) {
        // Audio presets ignore ffmpeg; their cap reads 2160 like any non-video name.
        QTest::newRow(name) << QString::fromUtf8(name) << qint64(2160) << selector << arguments << arguments;
    };
    audio("FLAC (Lossless)", "ba/b", {"-f", "ba/b", "-x", "--audio-format", "flac"});
    audio("WAV (Uncompressed)", "ba/b", {"-f", "ba/b", "-x", "--audio-format", "wav"});
    // This name and "MP3 320 kbps" must give identical arguments. The lossless rows above carry no
    // --audio-quality.
    audio("MP3 Audio", "ba/b", {"-f", "ba/b", "-x", "--audio-format", "mp3", "--audio-quality", "320K"});
    audio("MP3 320 kbps", "ba/b", {"-f", "ba/b", "-x", "--audio-format", "mp3", "--audio-quality", "320K"});
    audio("MP3 192 kbps", "ba/b", {"-f", "ba/b", "-x", "--audio-format", "mp3", "--audio-quality", "192K"});
    audio("MP3 128 kbps", "ba/b", {"-f", "ba/b", "-x", "--audio-format", "mp3", "--audio-quality", "128K"});
    // Prefers a stream that is already m4a, then any audio, then a complete file from which the
    // audio is extracted. "M4A (AAC)" must behave the same.
    audio("M4A", "ba[ext=m4a]/ba/b", {"-f", "ba[ext=m4a]/ba/b", "-x", "--audio-format", "m4a"});
    audio("M4A (AAC)", "ba[ext=m4a]/ba/b", {"-f", "ba[ext=m4a]/ba/b", "-x", "--audio-format", "m4a"});
    // The last argument is one list element despite its spaces, because yt-dlp splits it itself
    // and passes the options to ffmpeg. ffmpeg's built-in opus encoder is marked experimental and
    // refuses to run without the -strict option.
    audio("OPUS (Best Efficiency)", "ba[acodec=opus]/ba/b",
          {"-f", "ba[acodec=opus]/ba/b", "-x", "--audio-format", "opus", "--postprocessor-args",
           "ExtractAudio+ffmpeg_o:-c:a opus -strict experimental"});
}

// Runs once per row. A failed QCOMPARE ends that row, so a wrong selector is reported by itself
// before the argument lists that contain it are compared.
void QualityPresetsTest::everyPreset()
{
    QFETCH(QString, preset);
    QFETCH(qint64, height);
    QFETCH(QString, selector);
    QFETCH(QStringList, withFFmpeg);
    QFETCH(QStringList, withoutFFmpeg);

    QCOMPARE(targetHeight(preset), height);
    QCOMPARE(formatSelector(preset), selector);
    QCOMPARE(formatArguments(preset, true), withFFmpeg);
    QCOMPARE(formatArguments(preset, false), withoutFFmpeg);
}

QTEST_GUILESS_MAIN(QualityPresetsTest)
#include "tst_quality_presets.moc"
