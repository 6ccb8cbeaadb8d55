// The download runner with the installed yt-dlp and ffmpeg against the loopback fixture server: every
// kind of run the program starts, what ends up in the download folder, and cancel and pause.
#include "DownloadRunner.h"
#include "EngineRunHarness.h"
#include "FixtureServer.h"
#include "MediaGenerator.h"
#include "TestEnvironment.h"
#include "ToolRun.h"
#include "VideoDownloadCancellation.h"

#include <QJsonArray>
#include <QtTest>

#include <fstream>
#include <future>

using namespace enginetest;
using namespace tavrin::test;

// Qt Test needs the type registered before it can be a table column. The optional keeps "no
// selection" apart from a list of items.
Q_DECLARE_METATYPE(std::optional<QList<int>>)

namespace {

// What the tests need to know about a saved file. The defaults also stand for output that could
// not be read, so a failed ffprobe run shows up as a mismatch in the comparing test.
struct Probed {
    QStringList codecs; // codec names, video first as ffprobe lists them
    // The largest height among the streams; a stream without one, such as audio, counts as 0.
    int height = 0;
    // Seconds, taken from the container and not from a single stream.
    double duration = 0;
};

// Looks for ffprobe in the folder that holds ffmpeg. The exit code is not examined: output that is
// not JSON parses to an empty object and leaves the defaults in place.
Probed ffprobe(const QString &file)
{
    const QString program = QFileInfo(TestEnvironment::ffmpeg()).dir().filePath("ffprobe");
    const ToolRun run = runTool(program, {"-v", "error", "-show_entries", "stream=codec_type,codec_name,height:format=duration",
                                         "-of", "json", file}, 30000);
    Probed probed;
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    for (const QJsonValue &stream : root.value("streams").toArray()) {
        probed.codecs << stream.toObject().value("codec_name").toString();
        probed.height = std::max(probed.height, stream.toObject().value("height").toInt());
    }
    probed.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return probed;
}

// Adds up the regular files below the folder, with directories counting as 0. The pause test
// compares two of these sums to see whether data still arrives.
qint64 treeBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QString &entry : treeEntries(folder))
        total += QFileInfo(QDir(folder).filePath(entry)).isFile() ? QFileInfo(QDir(folder).filePath(entry)).size() : 0;
    return total;
}

} // namespace

// A typical test builds a request with request(), hands it to run(), then checks three things: the
// returned text, the file itself through ffprobe(), and the full list of entries in the download
// folder. The last check is what catches leftovers. Cancel and pause call runDownload() on a
// second thread instead, because they have to act while it is still running.
class EngineRealRunsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void singleFileThroughTheEngine();
    void extensionlessFileNamedByItsContainer();
    void heightCaps_data();
    void heightCaps();
    void cappedPresetsTakeSourcesWithoutHeights_data();
    void cappedPresetsTakeSourcesWithoutHeights();
    void dashMergesVideoAndAudio();
    void sameNamesFromOtherLinksAreKept();
    void clipIsThreeSecondsLong();
    void audioExtraction_data();
    void audioExtraction();
    void embeddedSubtitles_data();
    void embeddedSubtitles();
    void playlists_data();
    void playlists();
    void hostileTitles_data();
    void hostileTitles();
    void failures_data();
    void failures();
    void cancelInTheMiddle();
    void pauseStopsTheTransfer();

private:
    DownloadRequest request(const QString &path, const QString &format);
    QString folder() const { return m_env.path("Downloads"); }
    QString run(const DownloadRequest &request);
    QString subtitledInfo(bool withHeights) const;

    TestEnvironment m_env;
    FixtureServer m_server;
    // Receives the output lines of the runs that request() prepares. init() empties it between
    // tests, but several runs within one test add to the same list.
    LineRecorder m_lines;
    // Kept as a member because the server reads the clip from here at each request, long after
    // initTestCase() has returned.
    QTemporaryDir m_extra; // media made for this test
};

// Makes the long clip and registers the extra routes before the server starts. A failure here
// makes Qt Test skip the other tests.
void EngineRealRunsTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    QVERIFY2(!TestEnvironment::realYtDlp().isEmpty(), "yt-dlp is not installed");
    QVERIFY2(!TestEnvironment::ffmpeg().isEmpty(), "ffmpeg is not installed");
    // Six seconds of tiny video, long enough for a three-second clip.
    const QString longClip = m_extra.filePath("long.mp4");
    // At 10 frames a second, "-g 10" gives at least one keyframe per second, so a cut at a whole
    // second has one close by. "+faststart" puts the index at the front of the file, where a
    // reader over HTTP finds it without fetching the end.
    const ToolRun made = runTool(TestEnvironment::ffmpeg(),
                                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=6", "-f",
                                  "lavfi", "-i", "sine=frequency=440:duration=6", "-c:v", "libx264", "-g", "10",
                                  "-c:a", "aac", "-shortest", "-movflags", "+faststart", longClip},
                                 60000);
    QVERIFY2(made.succeeded(), qPrintable(made.describe()));

    // Returns a handler that opens the file anew for each request. The path is captured by copy
    // because the handler outlives this function.
    const auto serveFile = [](const std::string &path, const char *type) {
        return [path, type](const httplib::Request &, httplib::Response &response) {
            std::ifstream in(path, std::ios::binary);
            response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), type);
        };
    };
    const std::string media = MediaGenerator::ensure().toStdString();
    m_server.handle("GET", "/long/video.mp4", serveFile(longClip.toStdString(), "video/mp4"));
    // The page is put together per request, not here, because its media and subtitle links need
    // the server's own address and the server has not been started yet.
    m_server.handle("GET", "/one.html", [this](const httplib::Request &, httplib::Response &response) {
        const std::string base = m_server.baseUrl().toStdString();
        response.set_content("<!DOCTYPE html><html><head><title>One video</title></head><body><video controls src=\"" +
                                 base + "/media/clip.mp4\"><track kind=\"subtitles\" src=\"" + base +
                                 "/media/subs.vtt\" srclang=\"en\" label=\"English\"></video></body></html>",
                             "text/html");
    });
    // Fixture media at a chosen pace: /paced/<bytes>/<milliseconds>/<file>, relative links included.
    m_server.handle("GET", R"(/paced/(\d+)/(\d+)/(.+))", [this, media](const httplib::Request &request,
                                                                       httplib::Response &response) {
        // The first number is the size of a chunk and the second the wait after it. For example,
        // /paced/1024/50/ sends 1024 bytes, waits 50 ms and repeats, which is at most about 20 KB
        // a second.
        const size_t chunk = std::stoul(request.matches[1]);
        const auto interval = std::chrono::milliseconds(std::stoi(request.matches[2]));
        const std::string relative = request.matches[3];
        // The last group of the route matches slashes and dots too, so a ".." could lead out of
        // the media folder. Such a path is answered with 404.
        if (relative.find("..") != std::string::npos) {
            response.status = 404;
            return;
        }
        // The whole file, whatever Range asks for (httplib's own range answers are unreliable).
        const_cast<httplib::Request &>(request).ranges.clear();
        // The provider below is called after this handler has returned, so it must share ownership
        // of the bytes; a reference to a local string would dangle.
        auto data = std::make_shared<std::string>();
        std::ifstream in(media + "/" + relative, std::ios::binary);
        data->assign(std::istreambuf_iterator<char>(in), {});
        response.set_content_provider(data->size(), "application/octet-stream",
                                      [this, data, chunk, interval](size_t offset, size_t, httplib::DataSink &sink) {
                                          // The last chunk is cut to what is left: 2500 bytes in
                                          // chunks of 1024 go out as 1024, 1024 and 452.
                                          const size_t n = std::min(chunk, data->size() - offset);
                                          // Returning false ends the transfer, which happens when
                                          // the write fails or when the wait reports that the
                                          // server is stopping.
                                          return sink.write(data->data() + offset, n)
                                              && m_server.sleepUnlessStopping(interval);
                                      });
    });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

// Qt Test calls this before every test function and again for every data row. The folder is
// removed and not merely emptied, so a run normally begins without a download folder.
void EngineRealRunsTest::init()
{
    QDir(folder()).removeRecursively();
    m_lines.clear();
}

DownloadRequest EngineRealRunsTest::request(const QString &path, const QString &format)
{
    DownloadRequest r;
    r.enginePath = TestEnvironment::realYtDlp();
    r.ffmpegPath = TestEnvironment::ffmpeg();
    // A leading slash means a path on the fixture server. Anything else is passed on untouched,
    // which lets the failure rows hand over text that is no link at all.
    r.source = path.startsWith("/") ? m_server.url(path) : path;
    r.format = format;
    r.folder = folder();
    r.onLine = m_lines.callback();
    // Every request gets its own handle, so a cancel or pause in one test cannot carry over into
    // the next.
    r.cancellation = std::make_shared<VideoDownloadCancellation>();
    return r;
}

// Runs the download and names any transfer entry that is still in the folder. It only warns; the
// tests fail through their own comparison of the folder's entries, and the warning then helps to
// explain why.
QString EngineRealRunsTest::run(const DownloadRequest &request)
{
    const QString result = runDownload(request);
    for (const QString &entry : treeEntries(folder()))
        if (entry.startsWith(".tavrin-transfer-"))
            qWarning("left behind: %s", qPrintable(entry));
    return result;
}

void EngineRealRunsTest::singleFileThroughTheEngine()
{
    // A clip covering the whole video keeps a plain media link away from the direct path.
    DownloadRequest r = request(FixturePath::mp4, "Best Original Quality (MKV/WebM)");
    r.clip = VideoClipRange{0, 2};
    const QString result = run(r);
    QVERIFY2(result.startsWith("SAVED:" + folder() + "/"), qPrintable(result + "\n" + m_lines.lines().join('\n')));
    // Drops the six characters of "SAVED:" and leaves the path. The other tests cut the result in
    // the same way.
    const QString file = result.mid(6);
    // The name joins the title, the id in brackets and the clip's range, so a clip from 0 to 2
    // seconds ends in "[00m00s-00m02s]".
    QCOMPARE(QFileInfo(file).fileName(), QString("clip [clip] [00m00s-00m02s].mp4"));
    // The committed line must carry exactly the path that the result reports.
    QVERIFY(m_lines.lines().contains("ZELTRA_COMMITTED:" + file));
    QVERIFY(!m_lines.lines().filter("ZELTRA_PLAN:").isEmpty());
    QVERIFY(!m_lines.lines().filter("ZELTRA_METADATA:").isEmpty());
    QCOMPARE(ffprobe(file).codecs, QStringList({"h264", "aac"}));
    QCOMPARE(treeEntries(folder()), QStringList{QFileInfo(file).fileName()});
}

void EngineRealRunsTest::extensionlessFileNamedByItsContainer()
{
    // yt-dlp names a media answer without a known extension "….unknown_video": ffprobe tells what it
    // is, and it is saved under that extension. Something that is no media file is refused.
    const QString result = run(request(FixturePath::extensionless, "Best Original Quality (MKV/WebM)"));
    QVERIFY2(result.startsWith("SAVED:" + folder() + "/"), qPrintable(result));
    QVERIFY(result.endsWith(".mp4"));
    QCOMPARE(ffprobe(result.mid(6)).codecs, QStringList({"h264", "aac"}));
    QCOMPARE(treeEntries(folder()), QStringList{QFileInfo(result.mid(6)).fileName()});
    QVERIFY(m_lines.lines().contains("ZELTRA_COMMITTED:" + result.mid(6)));

    // Clears away the file of the first run, so that the empty listing at the end speaks for the
    // refused run alone.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    const QString refused = run(request(FixturePath::extensionlessNotMedia, "Best Original Quality (MKV/WebM)"));
    // The message is compared in full and contains typographic apostrophes; a plain one in their
    // place would not match.
    QCOMPARE(refused, QString("The file couldn’t be opened because it isn’t in the correct format."));
    QCOMPARE(treeEntries(folder()), QStringList());
}

void EngineRealRunsTest::heightCaps_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("height");
    QTest::newRow("720p") << "720p MP4" << 720;
    // The playlist offers 360, 720 and 1080. A cap of 480 therefore takes 360, the tallest one
    // that does not exceed it, and never rounds up to 720.
    QTest::newRow("480p falls to 360") << "480p MP4" << 360;
    QTest::newRow("best original") << "Best Original Quality (MKV/WebM)" << 1080;
}

void EngineRealRunsTest::heightCaps()
{
    QFETCH(QString, format);
    QFETCH(int, height);
    const QString result = run(request(FixturePath::hlsMaster, format));
    QVERIFY2(result.startsWith("SAVED:"), qPrintable(result));
    QCOMPARE(ffprobe(result.mid(6)).height, height);
    // The match depends on the space after the colon, so a change in how the progress JSON is
    // written would fail here even though the download works.
    QVERIFY(!m_lines.lines().filter("\"status\": \"finished\"").isEmpty());
}

// The generic extractor gives feed enclosures and <video> tags no height: a capped preset still saves
// them, while a source whose heights are known keeps its cap (heightCaps above).
void EngineRealRunsTest::cappedPresetsTakeSourcesWithoutHeights_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    QTest::newRow("feed item, 720p") << FixturePath::feed << "720p MP4";
    QTest::newRow("page item, 480p") << FixturePath::page << "480p MP4";
    QTest::newRow("feed item, 1080p 60fps") << FixturePath::feed << "1080p 60fps MP4";
}

void EngineRealRunsTest::cappedPresetsTakeSourcesWithoutHeights()
{
    QFETCH(QString, path);
    QFETCH(QString, format);
    DownloadRequest r = request(path, format);
    // The feed and the page hold several videos; picking the second keeps the test to one file.
    r.playlistItems = QList<int>{2};
    r.includesPlaylist = true;
    const QString result = run(r);
    QVERIFY2(result.startsWith("SAVED:") && result.endsWith(".mp4"), qPrintable(result));
    // One video and one audio codec: lifting the cap for a source without heights must not cost it
    // its sound.
    QCOMPARE(ffprobe(result.mid(6)).codecs.size(), 2);
    QCOMPARE(treeEntries(folder()).size(), 1);
}

// Generic HLS links are all named after their title and id ("master"): another link's file is kept
// and the new one numbered, while the same link again replaces its own file.
void EngineRealRunsTest::sameNamesFromOtherLinksAreKept()
{
    const QString first = run(request(FixturePath::hlsMaster, "360p MP4"));
    QVERIFY2(first.startsWith("SAVED:"), qPrintable(first));
    // completeBaseName() removes only the last extension, so a dot inside the title would stay in
    // the name.
    const QString name = QFileInfo(first.mid(6)).completeBaseName();
    // The paced route serves the same playlist under another address. Title and id come out the
    // same while the link differs, which is the case that needs a number.
    const QString second = run(request("/paced/65536/1/hls/master.m3u8", "360p MP4"));
    QCOMPARE(second, "SAVED:" + folder() + "/" + name + " (2).mp4");
    // The first link again returns the first path, not a third name, so the runner must tell whose
    // file it is by the link and not by the name alone.
    QCOMPARE(run(request(FixturePath::hlsMaster, "360p MP4")), first);
    QCOMPARE(treeEntries(folder()), QStringList({name + " (2).mp4", name + ".mp4"}));
}

void EngineRealRunsTest::dashMergesVideoAndAudio()
{
    const QString result = run(request(FixturePath::dashManifest, "1080p MP4"));
    QVERIFY2(result.startsWith("SAVED:") && result.endsWith(".mp4"), qPrintable(result));
    const Probed probed = ffprobe(result.mid(6));
    // Two codecs in one file show that the separate streams were merged.
    QCOMPARE(probed.codecs.size(), 2);
    // The preset is an upper limit: asking for 1080p is met by a 720 video when nothing taller is
    // on offer.
    QCOMPARE(probed.height, 720);
    QCOMPARE(treeEntries(folder()).size(), 1); // the two streams left nothing behind
}

void EngineRealRunsTest::clipIsThreeSecondsLong()
{
    DownloadRequest r = request("/long/video.mp4", "Best Original Quality (MKV/WebM)");
    // Seconds 1 to 4 of the six-second video, so the result should last 4 - 1 = 3 seconds. Neither
    // end touches the start or the end of the source, so both cuts are really made.
    r.clip = VideoClipRange{1, 4};
    const QString result = run(r);
    QVERIFY2(result.startsWith("SAVED:") && result.endsWith("[00m01s-00m04s].mp4"),
             qPrintable(result + "\n" + m_lines.lines().join('\n')));
    const double duration = ffprobe(result.mid(6)).duration;
    // A cut falls on whole frames and audio packets, so the length is not exact. At 10 frames a
    // second the margin of 0.35 s is about three frames, far less than the missing seconds of an
    // uncut file would show.
    QVERIFY2(qAbs(duration - 3.0) < 0.35, qPrintable(QString::number(duration)));
}

// Extension and codec are separate columns because they need not agree: M4A is a container holding
// AAC, and WAV holds 16-bit PCM.
void EngineRealRunsTest::audioExtraction_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("codec");
    QTest::newRow("mp3") << "MP3 Audio" << "mp3" << "mp3";
    QTest::newRow("mp3 128") << "MP3 128 kbps" << "mp3" << "mp3";
    QTest::newRow("m4a") << "M4A" << "m4a" << "aac";
    QTest::newRow("opus") << "OPUS (Best Efficiency)" << "opus" << "opus";
    QTest::newRow("flac") << "FLAC (Lossless)" << "flac" << "flac";
    QTest::newRow("wav") << "WAV (Uncompressed)" << "wav" << "pcm_s16le";
}

void EngineRealRunsTest::audioExtraction()
{
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QFETCH(QString, codec);
    // An audio preset never takes the direct path, even for a plain media link.
    const QString result = run(request(FixturePath::mp4, format));
    QVERIFY2(result.startsWith("SAVED:") && result.endsWith("." + extension), qPrintable(result));
    // Comparing with a list of one codec also rules out a video stream or a cover picture left in
    // the audio file.
    QCOMPARE(ffprobe(result.mid(6)).codecs, QStringList{codec});
    QCOMPARE(treeEntries(folder()).size(), 1); // the downloaded video was converted, not kept
}

// Builds the kind of JSON document that yt-dlp gives for a link, with one format and one English
// subtitle track. Its addresses point at the fixture server, so it can be called only once that is
// running. The height is optional because a capped preset chooses by it, while the best-quality
// runs manage without.
QString EngineRealRunsTest::subtitledInfo(bool withHeights) const
{
    QJsonObject format{{"format_id", "mp4-180"}, {"url", m_server.url(FixturePath::mp4)}, {"ext", "mp4"},
                       {"vcodec", "avc1"}, {"acodec", "mp4a"}, {"protocol", "http"}};
    if (withHeights)
        format.insert("height", 180);
    const QJsonObject info{{"id", "prepared"}, {"title", "Prepared video"}, {"extractor", "generic"},
                           {"extractor_key", "Generic"}, {"webpage_url", m_server.url("/one.html")},
                           {"duration", 2}, {"formats", QJsonArray{format}},
                           {"subtitles", QJsonObject{{"en", QJsonArray{QJsonObject{{"url", m_server.url(FixturePath::subtitles)},
                                                                                  {"ext", "vtt"}}}}}}};
    return QString::fromUtf8(QJsonDocument(info).toJson());
}

void EngineRealRunsTest::embeddedSubtitles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("prepared"); // the link's details come from a prepared document
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("subtitleCodec");
    // The subtitle codec follows the container: Matroska can keep WebVTT as it is, whereas in MP4
    // the text is converted to mov_text.
    QTest::newRow("mkv") << "Best Original Quality (MKV/WebM)" << false << "mkv" << "webvtt";
    QTest::newRow("mp4") << "720p MP4" << true << "mp4" << "mov_text";
}

void EngineRealRunsTest::embeddedSubtitles()
{
    QFETCH(QString, format);
    QFETCH(bool, prepared);
    QFETCH(QString, extension);
    QFETCH(QString, subtitleCodec);
    // The source stays the page even in the prepared row; only the details of the link then come
    // from the document.
    DownloadRequest r = request("/one.html", format);
    r.embedsSubtitles = true;
    if (prepared)
        r.infoJSON = subtitledInfo(true).toUtf8();
    const QString result = run(r);
    QVERIFY2(result.startsWith("SAVED:") && result.endsWith("." + extension), qPrintable(result));
    // Looks for the subtitle codec anywhere in the list, since the video and audio codecs stand
    // beside it.
    QVERIFY2(ffprobe(result.mid(6)).codecs.contains(subtitleCodec), qPrintable(ffprobe(result.mid(6)).codecs.join(',')));
    QCOMPARE(treeEntries(folder()).size(), 1); // the subtitle file went into the video
}

void EngineRealRunsTest::playlists_data()
{
    QTest::addColumn<QString>("path");
    // An empty optional asks for the whole playlist, and a list asks for those positions, counted
    // from 1.
    QTest::addColumn<std::optional<QList<int>>>("items");
    QTest::addColumn<int>("files");
    QTest::newRow("page, items 1 and 3") << FixturePath::page << std::optional<QList<int>>(QList<int>{1, 3}) << 2;
    QTest::newRow("feed, item 2") << FixturePath::feed << std::optional<QList<int>>(QList<int>{2}) << 1;
    QTest::newRow("whole feed") << FixturePath::feed << std::optional<QList<int>>() << 3;
}

void EngineRealRunsTest::playlists()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QList<int>>, items);
    QFETCH(int, files);
    DownloadRequest r = request(path, "Best Original Quality (MKV/WebM)");
    r.playlistItems = items;
    r.includesPlaylist = true;
    const QString result = run(r);
    QVERIFY2(result.startsWith("SAVED:"), qPrintable(result));
    const QStringList lines = m_lines.lines();
    // The pattern is anchored, so a line that merely mentions the marker further on is not
    // counted.
    QCOMPARE(lines.filter(QRegularExpression("^ZELTRA_COMMITTED:")).size(), files);
    QCOMPARE(treeEntries(folder()).size(), files);
    // With several files the result names the last one committed. The prefix "ZELTRA_COMMITTED:"
    // is 17 characters long, hence mid(17).
    QCOMPARE(result.mid(6), lines.filter(QRegularExpression("^ZELTRA_COMMITTED:")).last().mid(17));
    // Position and item lines for every item, in that order.
    for (int n = 1; n <= files; ++n) {
        // The line counts the items being downloaded, not their places in the playlist. For items
        // 1 and 3 the second line reads "item 2 of 2" although it concerns playlist item 3.
        const qsizetype position = lines.indexOf(QString("[download] Downloading item %1 of %2").arg(n).arg(files));
        QVERIFY2(position >= 0, qPrintable(lines.join('\n')));
        // value() gives an empty string past the end of the list, so a missing item line fails the
        // check instead of reading out of range. The plain index on the next line relies on this
        // check.
        QVERIFY(lines.value(position + 1).startsWith("ZELTRA_ITEM:"));
        // The prefix "ZELTRA_ITEM:" is 12 characters long; what follows it is JSON.
        const int index = QJsonDocument::fromJson(lines[position + 1].mid(12).toUtf8()).object().value("playlist_index").toInt();
        // With items {1, 3} and n = 2 the expected index is (*items)[1] = 3; for the whole feed it
        // is n itself.
        QCOMPARE(index, items ? (*items)[n - 1] : n);
    }
}

void EngineRealRunsTest::hostileTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("clip");
    // Combines what could break a file name: parent folders, slashes, a backslash, trailing dots,
    // and fields that would be filled in if the title were ever read as an output template.
    const QString hostile = "../../%(id)s/etc/passwd %(title)s \\ ..";
    const QString emoji = QString("😀").repeated(75); // 300 bytes
    QTest::newRow("slashes and fields") << hostile << false;
    QTest::newRow("slashes and fields, clipped") << hostile << true;
    QTest::newRow("300 bytes of emoji") << emoji << false;
    QTest::newRow("300 bytes of emoji, clipped") << emoji << true;
}

void EngineRealRunsTest::hostileTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, clip);
    // The download folder itself carries a "%" and a field name: both must stay literal.
    const QString odd = m_env.path("Downloads/100% %(id)s");
    QDir(odd).removeRecursively();
    // The parent is created before the home is listed, so it is there both times. The odd folder
    // itself is left for the run to create.
    QDir().mkpath(folder());
    QJsonObject info = QJsonDocument::fromJson(subtitledInfo(false).toUtf8()).object();
    info["title"] = title;
    DownloadRequest r = request("/one.html", "Best Original Quality (MKV/WebM)");
    r.folder = odd;
    r.infoJSON = QJsonDocument(info).toJson();
    if (clip)
        r.clip = VideoClipRange{0, 1};
    // The pattern leaves out what lies inside the download folder, so the two listings cover the
    // rest of the home, where a title with "../.." might have ended up.
    const QStringList homeBefore = treeEntries(m_env.home()).filter(QRegularExpression("^(?!Downloads/)"));
    // Calls runDownload() directly, because run() looks for leftovers in folder() while this
    // download goes elsewhere; the listing of the odd folder below covers it.
    const QString result = runDownload(r);
    QVERIFY2(result.startsWith("SAVED:" + odd + "/"), qPrintable(result));
    // Skips "SAVED:" (6 characters), the folder and the slash after it (1 more), so what remains
    // is the bare file name.
    const QString name = result.mid(7 + odd.size());
    QVERIFY(!name.contains('/'));
    // The usual limit of 255 for a file name counts bytes, not characters. An emoji takes 4 bytes
    // in UTF-8, so at most 63 of the 75 fit (252 bytes), and fewer once the id, clip range and
    // extension are added.
    QVERIFY(name.toUtf8().size() <= 255);
    QCOMPARE(treeEntries(odd), QStringList{name});
    // Nothing appeared anywhere else in the home (yt-dlp's own cache aside).
    QStringList homeAfter = treeEntries(m_env.home()).filter(QRegularExpression("^(?!Downloads/)"));
    homeAfter = homeAfter.filter(QRegularExpression("^(?!\\.cache)"));
    QCOMPARE(homeAfter, homeBefore.filter(QRegularExpression("^(?!\\.cache)")));
}

void EngineRealRunsTest::failures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("contains");
    QTest::newRow("404 page") << "/status/404" << "HTTP Error 404";
    QTest::newRow("not a link") << "not a link at all" << "is not a valid URL";
    // Text after a line break must not become an argument of its own. Only the start of the
    // message is fixed here; the check for "pwned" in failures() shows whether the second line was
    // executed.
    QTest::newRow("link with a newline") << "http://127.0.0.1:9/x\n--exec=touch pwned" << "ERROR:";
    QTest::newRow("option as a link") << "--exec=touch pwned" << "is not a valid URL";
    QTest::newRow("local file") << "file:///etc/passwd" << "file:// URLs are explicitly disabled";
}

void EngineRealRunsTest::failures()
{
    QFETCH(QString, source);
    QFETCH(QString, contains);
    const QString result = run(request(source, "720p MP4"));
    QVERIFY2(result.startsWith("ERROR:") && result.contains(contains), qPrintable(result));
    QCOMPARE(treeEntries(folder()), QStringList());
    // Looks in the working directory and in the test environment, the two places where a command
    // run from the link might have left its file.
    QVERIFY(!QFileInfo::exists("pwned") && !QFileInfo::exists(m_env.path("pwned")));
}

void EngineRealRunsTest::cancelInTheMiddle()
{
    // At 1024 bytes every 50 ms the download is still under way when the first progress line
    // arrives, which leaves time to cancel it.
    DownloadRequest r = request("/paced/1024/50/hls/360p/index.m3u8", "Best Original Quality (MKV/WebM)");
    // The lambda uses the request by reference. It is declared first and so destroyed last, and
    // the destructor of a future from std::async waits for the thread, so the request outlives the
    // run even if a check returns early.
    auto running = std::async(std::launch::async, [&] { return runDownload(r); });
    QVERIFY2(m_lines.waitForPrefix("ZELTRA_PROGRESS:"), qPrintable(m_lines.lines().join('\n')));
    // Shows that the search does find the running processes; without this, the empty answer at the
    // end would prove nothing.
    QVERIFY(!processesMentioning(folder()).isEmpty());
    r.cancellation->cancel();
    QCOMPARE(running.get(), QString("Download cancelled."));
    // Checked as soon as the runner has returned, so the partial data must be gone by then and not
    // some time later.
    QCOMPARE(treeEntries(folder()), QStringList());
    // Polled and not checked once, because a process that was told to stop may take a moment to
    // disappear.
    QVERIFY(eventually([&] { return processesMentioning(folder()).isEmpty(); }));
}

void EngineRealRunsTest::pauseStopsTheTransfer()
{
    DownloadRequest r = request("/paced/2048/20/hls/360p/index.m3u8", "Best Original Quality (MKV/WebM)");
    auto running = std::async(std::launch::async, [&] { return runDownload(r); });
    // The first progress line may still report 0 bytes. Waiting for a later one makes sure that
    // the pause interrupts a transfer that has begun.
    QVERIFY(m_lines.waitFor([](const QString &line) {
        return line.startsWith("ZELTRA_PROGRESS:") && !line.contains("\"downloaded_bytes\": 0,");
    }));
    r.cancellation->setPaused(true);
    // Data and lines already on their way may still arrive just after the pause; the short wait
    // lets them settle before the first measurement.
    QThread::msleep(300);
    const qint64 held = treeBytes(folder());
    const qsizetype lines = m_lines.lines().size();
    // Unpaused, 2048 bytes every 20 ms would bring up to about 100 KB in this second, so a
    // transfer that went on would change the sum.
    QThread::msleep(1000);
    QCOMPARE(treeBytes(folder()), held);
    QCOMPARE(m_lines.lines().size(), lines);
    // Must come before get(), which waits for the run to end and would otherwise wait on a paused
    // download.
    r.cancellation->setPaused(false);
    const QString result = running.get();
    QVERIFY2(result.startsWith("SAVED:"), qPrintable(result));
    QCOMPARE(treeEntries(folder()).size(), 1);
}

QTEST_GUILESS_MAIN(EngineRealRunsTest)
#include "tst_engine_real_runs.moc"
