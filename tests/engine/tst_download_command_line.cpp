// The yt-dlp argument lists of the probe and the download run, the sanitized info file, and what the
// installed engine's --help says it accepts.
#include "DownloadCommandLine.h"
#include "EngineCapabilities.h"
#include "MetadataProbe.h"
#include "QualityPresets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

// Builds download and probe argument lists from small requests and compares them with literal
// lists or slices, so that a moved option fails as surely as a missing one. The constants and
// helpers below supply the expected pieces; a test changes a few fields of a request and looks at
// what follows from them. Functions ending in _data fill a table, and the test of the same name
// runs once per row and reads it with QFETCH. The metatype declarations let optional values and
// EngineCapabilities be stored in such table columns. Two further groups write an info file to the
// temporary folder and parse help text given as a string.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QList<int>>)
Q_DECLARE_METATYPE(EngineCapabilities)

namespace {

// Holds no percent sign, so it reaches the -o template unchanged; percentInTheFolderStaysLiteral
// covers the other case.
const QString folder = QStringLiteral("/home/u/Videos/.tavrin-transfer-X");
// The first flag stands for --progress-delta and the second for --no-quiet, as the "only delta"
// row of helpText_data shows.
const EngineCapabilities oldEngine{false, false};
const EngineCapabilities newEngine{true, true};

// The order counts, because the list is compared as a whole. It contains --progress-delta and
// therefore fits newEngine only, and its plan template is the one without filesize_approx.
const QStringList progressBlock = {
    "--newline", "--progress", "--progress-delta", "0.3", "--progress-template",
    "download:ZELTRA_PROGRESS:%(info.id)s|%(info.format_id)s|%(progress)j", "--print",
    "before_dl:ZELTRA_PLAN:%(id)s|%(format_id)s|%(filesize)s|%(requested_formats.:.{format_id,filesize})j", "--print",
    "before_dl:ZELTRA_METADATA:%(.{title,thumbnail,duration})j"};
const QStringList tuning = {"--concurrent-fragments", "6", "--http-chunk-size", "10M", "--buffer-size", "64K"};
// Printed before each download of a playlist run. The before_dl stage matters: a plain --print
// would make yt-dlp simulate instead of download.
const QString itemPrint = "before_dl:ZELTRA_ITEM:%(.{playlist_index,title,thumbnail,duration,webpage_url})j";
// Replaces yt-dlp's own position line where --no-quiet is not available, since --print makes
// yt-dlp quiet. The text copies the wording of that line, for example "[download] Downloading item
// 2 of 3".
const QString positionPrint = "before_dl:[download] Downloading item %(playlist_autonumber)s of %(n_entries)s";

// Ends with the output template so that a test can append whatever has to follow -o. Session
// arguments, when a request has them, go in front of this block.
QStringList fixedBlock(const QString &output)
{
    return {"--ignore-config", "--socket-timeout", "20", "--retries", "10", "--fragment-retries", "10",
            "--retry-sleep", "fragment:exp=1:8", "--retry-sleep", "http:exp=1:8", "--abort-on-unavailable-fragments",
            "--extractor-retries", "3", "--no-check-formats", "--print", "after_move:ZELTRA_FILE:%(filepath)s",
            "-o", output};
}

// Leaves the playlist, clip, subtitle, retry and session fields at their defaults, so a test shows
// exactly the field it is about. The ffmpeg path is set; tests for a missing ffmpeg reset it.
DownloadRequest request(const QString &format = "720p MP4")
{
    DownloadRequest r;
    r.enginePath = "/usr/bin/yt-dlp";
    r.ffmpegPath = "/usr/bin/ffmpeg";
    r.source = "https://example.com/watch?v=1";
    r.format = format;
    return r;
}

// Finds the first occurrence only, so it does not suit repeated options such as --print or
// --retry-sleep. A missing option, or one that ends the list, gives a null string, which then
// fails the comparison with the expected value.
QString valueAfter(const QStringList &args, const QString &option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

} // namespace

class DownloadCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void plainSingleVideoIsExactlyTheListWithANewerEngine();
    void installedEngineGetsNoOptionsItLacks();
    void playlistScope_data();
    void playlistScope();
    void clipReplacesRestrictedNames();
    void subtitlesOnlyForVideoWithFFmpeg_data();
    void subtitlesOnlyForVideoWithFFmpeg();
    void playerClientRetrySelector_data();
    void playerClientRetrySelector();
    void streamEstimatesWidenThePlan();
    void linkAlwaysFollowsTheEndOfOptions_data();
    void linkAlwaysFollowsTheEndOfOptions();
    void percentInTheFolderStaysLiteral();
    void sessionArgumentsComeFirst();
    void infoFileReplacesTheLink();
    void sanitizedInfoFile_data();
    void sanitizedInfoFile();
    void unreadableInfoDocument_data();
    void unreadableInfoDocument();
    void probeArgumentList_data();
    void probeArgumentList();
    void helpText_data();
    void helpText();
};

// Compares the complete list, so an option added, dropped or moved anywhere in the plain case
// fails here. The format part comes from formatArguments itself; only its place in the list is
// tested, not its content.
void DownloadCommandLineTest::plainSingleVideoIsExactlyTheListWithANewerEngine()
{
    const QStringList expected = fixedBlock(folder + "/%(title)s_%(id)s.%(ext)s")
        + QStringList{"--restrict-filenames", "--no-playlist"} + progressBlock + tuning
        + QStringList{"--ffmpeg-location", "/usr/bin/ffmpeg"} + formatArguments("720p MP4", true)
        + QStringList{"--", "https://example.com/watch?v=1"};
    QCOMPARE(downloadArguments(request(), folder, newEngine, std::nullopt), expected);
}

// Uses a playlist request because only there do both differences show: the missing
// --progress-delta and the missing --no-quiet with its replacement print.
void DownloadCommandLineTest::installedEngineGetsNoOptionsItLacks()
{
    DownloadRequest r = request();
    r.includesPlaylist = true;
    const QStringList args = downloadArguments(r, folder, oldEngine, std::nullopt);
    QVERIFY(!args.contains("--progress-delta"));
    QVERIFY(!args.contains("--no-quiet"));
    // The position line comes from a print template instead, before the item line.
    const qsizetype position = args.indexOf(positionPrint);
    // Rejects both -1 (not found) and 0, so that the index position - 1 on the next line is valid.
    QVERIFY(position > 0);
    QCOMPARE(args[position - 1], QString("--print"));
    QVERIFY(position < args.indexOf(itemPrint));

    const QStringList newer = downloadArguments(r, folder, newEngine, std::nullopt);
    QVERIFY(!newer.contains(positionPrint));
    QCOMPARE(valueAfter(newer, "--progress-delta"), QString("0.3"));
    // A whole playlist has --yes-playlist twice, once opening this block and once as the final
    // scope. indexOf finds the first, which is the block's.
    QCOMPARE(newer.mid(newer.indexOf("--yes-playlist"), 5),
             QStringList({"--yes-playlist", "--no-quiet", "--ignore-errors", "--print", itemPrint}));
}

// The five-argument block appears as soon as an item list is set or the playlist is included. The
// option after it then decides the real scope.
void DownloadCommandLineTest::playlistScope_data()
{
    QTest::addColumn<std::optional<QList<int>>>("items");
    QTest::addColumn<bool>("includesPlaylist");
    QTest::addColumn<QStringList>("scope"); // everything between the file-name option and "--newline"

    const QStringList block = {"--yes-playlist", "--no-quiet", "--ignore-errors", "--print", itemPrint};
    QTest::newRow("single video") << std::optional<QList<int>>() << false << QStringList{"--no-playlist"};
    // An empty list is not the same as no list: it brings in the playlist block but still ends
    // with --no-playlist. yt-dlp lets the later of the two opposite options win, so a single video
    // is loaded.
    QTest::newRow("empty items") << std::optional<QList<int>>(QList<int>{}) << false
                                 << block + QStringList{"--no-playlist"};
    QTest::newRow("whole playlist") << std::optional<QList<int>>() << true << block + QStringList{"--yes-playlist"};
    // Chosen items take precedence over includesPlaylist, which is also true here: the scope ends
    // with --playlist-items rather than a second --yes-playlist.
    QTest::newRow("chosen items") << std::optional<QList<int>>(QList<int>{1, 3, 4}) << true
                                  << block + QStringList{"--playlist-items", "1,3,4"};
}

// Cuts out the arguments between two fixed neighbours, so the row need not repeat the rest of the
// list.
void DownloadCommandLineTest::playlistScope()
{
    QFETCH(std::optional<QList<int>>, items);
    QFETCH(bool, includesPlaylist);
    QFETCH(QStringList, scope);
    DownloadRequest r = request();
    r.playlistItems = items;
    r.includesPlaylist = includesPlaylist;
    const QStringList args = downloadArguments(r, folder, newEngine, std::nullopt);
    // If --restrict-filenames were missing, indexOf would give -1 and the slice would start at 0,
    // which makes the comparison below fail.
    const qsizetype from = args.indexOf("--restrict-filenames") + 1;
    QCOMPARE(args.mid(from, args.indexOf("--newline") - from), scope);
}

// A clip gets a readable name with its time range instead of the restricted one, so that two clips
// of one video do not share a file name.
void DownloadCommandLineTest::clipReplacesRestrictedNames()
{
    DownloadRequest r = request();
    r.clip = VideoClipRange{65, 130};
    const QStringList args = downloadArguments(r, folder, newEngine, std::nullopt);
    QVERIFY(!args.contains("--restrict-filenames"));
    const qsizetype output = args.indexOf("-o") + 1;
    // Seconds become minutes and seconds: 65 is 01m05s and 130 is 02m10s. The title is cut to 140
    // bytes, not characters, which leaves room for the id and the range under the file system's
    // limit on names.
    QCOMPARE(args[output], folder + "/%(title).140B [%(id)s] [01m05s-02m10s].%(ext)s");
    // The section option takes the plain seconds, "*65-130". Starting right after the template
    // also shows that nothing stands where --restrict-filenames would be.
    QCOMPARE(args.mid(output + 1, 4),
             QStringList({"--download-sections", "*65-130", "--force-keyframes-at-cuts", "--no-playlist"}));
}

// Subtitles need both a video format and ffmpeg. The container given to --remux-video follows the
// format: mp4 for "720p MP4", mkv for the best original quality.
void DownloadCommandLineTest::subtitlesOnlyForVideoWithFFmpeg_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ffmpeg");
    QTest::addColumn<QStringList>("subtitleArguments");

    QTest::newRow("mp4") << "720p MP4" << true << QStringList{"--embed-subs", "--remux-video", "mp4"};
    QTest::newRow("best original") << "Best Original Quality (MKV/WebM)" << true
                                   << QStringList{"--embed-subs", "--remux-video", "mkv"};
    QTest::newRow("audio") << "MP3 Audio" << true << QStringList{};
    QTest::newRow("no ffmpeg") << "720p MP4" << false << QStringList{};
}

// Expects the subtitle options as the last ones before the "--" that closes the options.
void DownloadCommandLineTest::subtitlesOnlyForVideoWithFFmpeg()
{
    QFETCH(QString, format);
    QFETCH(bool, ffmpeg);
    QFETCH(QStringList, subtitleArguments);
    DownloadRequest r = request(format);
    r.embedsSubtitles = true;
    if (!ffmpeg)
        r.ffmpegPath.reset();
    const QStringList args = downloadArguments(r, folder, newEngine, std::nullopt);
    const qsizetype end = args.indexOf("--");
    // For a row without subtitle arguments this slice has length 0 and matches trivially. The
    // check for --embed-subs below is what gives those rows their meaning.
    const QStringList tail = args.mid(end - subtitleArguments.size(), subtitleArguments.size());
    QCOMPARE(tail, subtitleArguments);
    QCOMPARE(args.contains("--embed-subs"), !subtitleArguments.isEmpty());
    QCOMPARE(args.contains("--ffmpeg-location"), ffmpeg);
}

// The retry selector drops codec and container wishes and keeps just the height limit, with plain
// "b" as the last resort. A "+" joins two streams, which needs ffmpeg, so without it only
// ready-made files are asked for. Best original has no height limit, so its two fallbacks are both
// "b".
void DownloadCommandLineTest::playerClientRetrySelector_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ffmpeg");
    QTest::addColumn<QString>("selector");

    QTest::newRow("1080p") << "1080p MP4" << true << "bv*[height<=1080]+ba/b[height<=1080]/b";
    QTest::newRow("best original") << "Best Original Quality (MKV/WebM)" << true << "bv*+ba/b/b";
    QTest::newRow("no ffmpeg") << "720p MP4" << false << "b[height<=720]/b";
    QTest::newRow("audio unchanged") << "M4A" << true << "ba[ext=m4a]/ba/b";
}

// Checks the selector twice: by its literal value, then as the only change within the arguments
// that formatArguments gives for the same format.
void DownloadCommandLineTest::playerClientRetrySelector()
{
    QFETCH(QString, format);
    QFETCH(bool, ffmpeg);
    QFETCH(QString, selector);
    DownloadRequest r = request(format);
    r.isPlayerClientRetry = true;
    if (!ffmpeg)
        r.ffmpegPath.reset();
    const QStringList args = downloadArguments(r, folder, newEngine, std::nullopt);
    QCOMPARE(valueAfter(args, "-f"), selector);
    // The rest of the format arguments stays as it was.
    QStringList expected = formatArguments(format, ffmpeg);
    // Replaces only the value after -f; any other difference from the ordinary format arguments
    // fails the comparison below.
    expected[expected.indexOf("-f") + 1] = selector;
    const qsizetype from = args.indexOf(expected.first());
    QCOMPARE(args.mid(from, expected.size()), expected);
}

// With estimates accepted, the plan template also asks for filesize_approx for each requested
// format. The rest of the template is the same as in progressBlock.
void DownloadCommandLineTest::streamEstimatesWidenThePlan()
{
    DownloadRequest r = request();
    r.acceptsStreamEstimates = true;
    const QStringList args = downloadArguments(r, folder, newEngine, std::nullopt);
    QVERIFY(args.contains(
        "before_dl:ZELTRA_PLAN:%(id)s|%(format_id)s|%(filesize)s|%(requested_formats.:.{format_id,filesize,filesize_approx})j"));
}

// Texts that yt-dlp would read as options if they stood before "--", plus one with a line break
// and one that is no link at all.
void DownloadCommandLineTest::linkAlwaysFollowsTheEndOfOptions_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("option-like") << "--exec=touch /tmp/x";
    QTest::newRow("short option") << "-o/etc/passwd";
    QTest::newRow("newline") << "https://example.com/a\n--exec=id";
    QTest::newRow("not a link") << "just some words";
}

// The link must be one unchanged argument after "--", in the download as well as in the probe. The
// line break in the "newline" row therefore stays inside that argument and does not split it.
void DownloadCommandLineTest::linkAlwaysFollowsTheEndOfOptions()
{
    QFETCH(QString, link);
    DownloadRequest r = request();
    r.source = link;
    const QStringList args = downloadArguments(r, folder, oldEngine, std::nullopt);
    QCOMPARE(args.mid(args.size() - 2), QStringList({"--", link}));
    // A second "--" would mean that options or the link had been placed on the wrong side of the
    // first.
    QCOMPARE(args.count("--"), 1);
    const QStringList probe = probeArguments(link, std::nullopt, false, {});
    QCOMPARE(probe.mid(probe.size() - 2), QStringList({"--", link}));
}

// The -o value is a template, so a percent sign from the folder has to be doubled to come out as
// itself: "100% %(id)s" becomes "100%% %%(id)s". The fields of the file name after it keep their
// single percent signs.
void DownloadCommandLineTest::percentInTheFolderStaysLiteral()
{
    DownloadRequest r = request();
    r.clip = VideoClipRange{0, 5};
    const QStringList args = downloadArguments(r, "/d/100% %(id)s/.tavrin-transfer-X", newEngine, std::nullopt);
    QCOMPARE(valueAfter(args, "-o"), QString("/d/100%% %%(id)s/.tavrin-transfer-X/%(title).140B [%(id)s] [00m00s-00m05s].%(ext)s"));
}

// The two lists place the session differently: the download puts it at the very front, the probe
// after its own options.
void DownloadCommandLineTest::sessionArgumentsComeFirst()
{
    DownloadRequest r = request();
    r.sessionArguments = {"--cookies", "/x/transfer-1.txt"};
    const QStringList args = downloadArguments(r, folder, newEngine, std::nullopt);
    QCOMPARE(args.mid(0, 3), QStringList({"--cookies", "/x/transfer-1.txt", "--ignore-config"}));
    // Index 14 is 11 fixed probe arguments, one for --no-playlist and two for "-S res,br". Adding
    // a probe option before the session moves it.
    QCOMPARE(probeArguments("https://a/b", std::nullopt, false, r.sessionArguments).mid(14, 2), r.sessionArguments);
}

// With a prepared info file yt-dlp needs no link, so --load-info-json and its path take the place
// of both "--" and the link at the end of the list.
void DownloadCommandLineTest::infoFileReplacesTheLink()
{
    const QStringList args = downloadArguments(request(), folder, newEngine, QString("/tmp/tavrin-video-info-A.json"));
    QCOMPARE(args.mid(args.size() - 2), QStringList({"--load-info-json", "/tmp/tavrin-video-info-A.json"}));
    QVERIFY(!args.contains("--"));
    QVERIFY(!args.contains(request().source));
}

// The dropped keys describe an earlier format choice or file name; "formats" stays, so a new
// choice can be made from it. QJsonObject sorts its keys, which is why "formats" comes before "id"
// in the result. Valid JSON that is not an object gives an empty object, not an error.
void DownloadCommandLineTest::sanitizedInfoFile_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("keys dropped")
        << QByteArray(R"({"id":"a","title":"T","requested_downloads":[1],"requested_formats":[2],)"
                      R"("requested_subtitles":{},"_filename":"/x","filename":"/y","formats":[]})")
        << QByteArray(R"({"formats":[],"id":"a","title":"T"})");
    QTest::newRow("array top level") << QByteArray("[1,2]") << QByteArray("{}");
    QTest::newRow("string top level") << QByteArray("\"text\"") << QByteArray("{}");
}

// Checks the name, the place, the content and the access rights of the written file.
void DownloadCommandLineTest::sanitizedInfoFile()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, written);
    QString error;
    const std::optional<QString> path = writeSanitizedInfoFile(document, &error);
    QVERIFY2(path, qPrintable(error));
    // The 36 characters are a UUID in upper case without braces, so each call gets a name of its
    // own.
    QVERIFY(QRegularExpression("/tavrin-video-info-[0-9A-F-]{36}\\.json$").match(*path).hasMatch());
    QVERIFY(path->startsWith(QDir::tempPath() + "/"));
    QFile file(*path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    struct stat info;
    // The mask keeps the nine permission bits and drops the file type that st_mode also carries.
    QCOMPARE(::stat(QFile::encodeName(*path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u); // the document may hold request headers with cookies
    QFile::remove(*path);
}

// Documents that do not parse are errors, unlike the parsed arrays and strings in
// sanitizedInfoFile_data.
void DownloadCommandLineTest::unreadableInfoDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray(R"({"id": "a", "title": )");
    QTest::newRow("not json") << QByteArray("<html>");
}

void DownloadCommandLineTest::unreadableInfoDocument()
{
    QFETCH(QByteArray, document);
    // Listed before the call and compared afterwards, so files that other runs left in the shared
    // temporary folder do not disturb the test.
    const QStringList before = QDir::temp().entryList({"tavrin-video-info-*"});
    QString error;
    QVERIFY(!writeSanitizedInfoFile(document, &error));
    // The prefix is 33 characters long; anything beyond that is the reason, which must not be
    // empty.
    QVERIFY2(error.startsWith("Could not prepare video details: ") && error.size() > 33, qPrintable(error));
    QCOMPARE(QDir::temp().entryList({"tavrin-video-info-*"}), before);
}

// The "flat wins" row sets an item as well: the flat listing ignores it and keeps its limit of
// 2000 entries.
void DownloadCommandLineTest::probeArgumentList_data()
{
    QTest::addColumn<std::optional<int>>("item");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QStringList>("scope");

    QTest::newRow("single") << std::optional<int>() << false << QStringList{"--no-playlist"};
    QTest::newRow("item") << std::optional<int>(7) << false << QStringList{"--playlist-items", "7"};
    QTest::newRow("flat") << std::optional<int>() << true << QStringList{"--flat-playlist", "--playlist-end", "2000"};
    QTest::newRow("flat wins") << std::optional<int>(2) << true
                               << QStringList{"--flat-playlist", "--playlist-end", "2000"};
}

// The scope sits between the fixed options and "-S res,br", and the session follows just before
// "--".
void DownloadCommandLineTest::probeArgumentList()
{
    QFETCH(std::optional<int>, item);
    QFETCH(bool, flat);
    QFETCH(QStringList, scope);
    const QStringList expected = QStringList{"--ignore-config", "--no-warnings", "--skip-download", "--socket-timeout",
                                             "8", "--retries", "0", "--extractor-retries", "0", "--no-check-formats",
                                             "--dump-single-json"}
        + scope + QStringList{"-S", "res,br", "--cookies-from-browser", "firefox", "--", "https://a/b"};
    QCOMPARE(probeArguments("https://a/b", item, flat, {"--cookies-from-browser", "firefox"}), expected);
}

// An option counts only where it starts a line of the help text as a complete word. The two
// options are looked for independently, as "only delta" shows, and empty help simply finds
// neither.
void DownloadCommandLineTest::helpText_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<EngineCapabilities>("found");

    const QString base = "Options:\n    -q, --quiet                     Activate quiet mode\n"
                         "    --newline                       Output progress bar as new lines\n";
    QTest::newRow("2023.03.04") << base << EngineCapabilities{false, false};
    QTest::newRow("newer") << base + "    --no-quiet                      Deactivate quiet mode. (Default)\n"
                                     "    --progress-delta SECONDS        Time between progress output\n"
                           << EngineCapabilities{true, true};
    QTest::newRow("only delta") << base + "    --progress-delta SECONDS  Time\n" << EngineCapabilities{true, false};
    // Mentioned in another option's description, or a longer option with the same start: not listed.
    QTest::newRow("mentioned") << base + "    --quiet-x                       unlike --no-quiet and --progress-delta\n"
                               << EngineCapabilities{false, false};
    QTest::newRow("prefix only") << base + "    --no-quiet-warnings  x\n    --progress-delta-ms N  x\n"
                                 << EngineCapabilities{false, false};
    QTest::newRow("empty") << QString() << EngineCapabilities{false, false};
}

// Works on text alone, so the rules for reading --help are tested apart from starting an engine.
void DownloadCommandLineTest::helpText()
{
    QFETCH(QString, help);
    QFETCH(EngineCapabilities, found);
    QCOMPARE(parseEngineHelp(help), found);
}

// Needs no display, because it creates a QCoreApplication only. The moc file is included below
// since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DownloadCommandLineTest)
#include "tst_download_command_line.moc"
