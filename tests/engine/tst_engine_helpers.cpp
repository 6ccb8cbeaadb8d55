// Small pure rules the runs rely on: link tests, size estimates, file names of direct links, what a run
// may commit, and how yt-dlp's output turns into a failure text.
#include "DirectVideoTransfer.h"
#include "DownloadRunOutput.h"
#include "FileCommit.h"
#include "FormatSizeEstimate.h"
#include "MetadataProbe.h"
#include "VideoSiteLinks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Checks the download helpers as pure functions: a fixed input goes in and the result is compared
// with an expected value, with no network and no yt-dlp process. Most tests come as a pair, where
// the _data function fills a table and the function of the same name runs once for each row. The
// builders in the unnamed namespace make the yt-dlp style JSON and progress lines that the tables
// and the throttle test feed in. Only the file commit tests touch the disk, each inside its own
// temporary folder. The two optional types are declared to Qt's meta-type system because
// QTest::addColumn and QFETCH carry them as table columns.
Q_DECLARE_METATYPE(std::optional<VideoFormatEstimate>)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace std::chrono_literals;

namespace {

// Builds the probe JSON for one video. Without a duration the key is left out altogether, not
// written as zero, so rows can test what happens when the length is unknown.
QByteArray probe(const QJsonArray &formats, std::optional<double> duration = std::nullopt)
{
    QJsonObject object{{"id", "x"}, {"formats", formats}};
    if (duration)
        object.insert("duration", *duration);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A video-only format: acodec "none" means it needs a separate audio format beside it. A null size
// leaves "filesize" out, while 0 is a number and is written, which keeps "size unknown" and "size
// zero" apart as test inputs.
QJsonObject video(int height, QJsonValue size, const char *ext = "mp4")
{
    QJsonObject f{{"format_id", QString("v%1").arg(height)}, {"ext", ext}, {"vcodec", "avc1"}, {"acodec", "none"},
                  {"height", height}};
    if (!size.isNull())
        f.insert("filesize", size);
    return f;
}

// An audio-only format. Keys in extra are inserted last, so they add to the defaults or replace
// one of the same name; this is how a row chooses between "filesize" and "tbr".
QJsonObject audio(QJsonObject extra)
{
    QJsonObject f{{"format_id", "a"}, {"ext", "m4a"}, {"vcodec", "none"}, {"acodec", "mp4a"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

// The stream text may hold a bar itself: "a|137" with "finished" gives
// ZELTRA_PROGRESS:a|137|{"status": "finished", "downloaded_bytes": 10}. The byte count stays
// unquoted so that it parses as a JSON number.
QString progressLine(const char *stream, const char *status, int bytes = 10)
{
    return QString("ZELTRA_PROGRESS:%1|{\"status\": \"%2\", \"downloaded_bytes\": %3}").arg(stream, status).arg(bytes);
}

} // namespace

// Qt Test finds the private slots by name through the meta-object and treats a slot ending in
// _data as the table for its partner, not as a test. Renaming one of a pair without the other
// leaves the test without its rows.
class EngineHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void youTubeLinks_data();
    void youTubeLinks();
    void playableExtensions_data();
    void playableExtensions();
    void sizeEstimates_data();
    void sizeEstimates();
    void directFileNames_data();
    void directFileNames();
    void committableFiles_data();
    void committableFiles();
    void visibleFileNames_data();
    void visibleFileNames();
    void originOfAnyLength();
    void loginMessages_data();
    void loginMessages();
    void probeMessages_data();
    void probeMessages();
    void failureText_data();
    void failureText();
    void progressThrottle();
};

void EngineHelpersTest::youTubeLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("youtube");
    QTest::newRow("watch") << "https://www.youtube.com/watch?v=abc" << true;
    QTest::newRow("bare domain") << "https://youtube.com/shorts/x" << true;
    QTest::newRow("upper case") << "HTTPS://M.YOUTUBE.COM/watch?v=1" << true;
    QTest::newRow("short link") << "https://youtu.be/abc" << true;
    // This row and the next two hold the domain text in the wrong place: as the tail of another
    // name, as the front of a longer host, and in the path. A plain substring test would accept
    // all three.
    QTest::newRow("look-alike") << "https://notyoutube.com/watch" << false;
    QTest::newRow("suffix trick") << "https://youtube.com.evil.example/watch" << false;
    QTest::newRow("in the path") << "https://example.com/youtube.com/watch" << false;
    // Without a scheme the text parses as a path and has no host, so it is no YouTube link even
    // though it reads like one.
    QTest::newRow("no host") << "youtube.com/watch" << false;
    QTest::newRow("empty") << "" << false;
}

void EngineHelpersTest::youTubeLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, youtube);
    QCOMPARE(isYouTubeLink(link), youtube);
}

void EngineHelpersTest::playableExtensions_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("playable");
    QTest::newRow("mp4") << "https://h/a/clip.mp4" << true;
    QTest::newRow("capitals") << "https://h/CLIP.MP4" << true;
    QTest::newRow("m4v mov webm") << "https://h/a.m4v" << true;
    // The query here and the fragment in the next row must not hide the extension, and the "in the
    // query" row shows the reverse: an extension there doesn't count.
    QTest::newRow("mov") << "https://h/a.mov?x=1" << true;
    QTest::newRow("webm") << "https://h/a.webm#t=3" << true;
    QTest::newRow("mkv is not") << "https://h/a.mkv" << false;
    QTest::newRow("in the query") << "https://h/watch?f=a.mp4" << false;
    QTest::newRow("no extension") << "https://h/mp4" << false;
    // The whole name is ".mp4", with nothing before the dot, so it counts as a hidden file without
    // an extension.
    QTest::newRow("dot file") << "https://h/.mp4" << false;
}

void EngineHelpersTest::playableExtensions()
{
    QFETCH(QString, link);
    QFETCH(bool, playable);
    QCOMPARE(hasPlayableExtension(QUrl(link)), playable);
}

void EngineHelpersTest::sizeEstimates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<std::optional<VideoFormatEstimate>>("estimate");
    using E = std::optional<VideoFormatEstimate>;

    // Shared by several rows: 10,000,000 bytes of video plus 2,000,000 of audio gives 12,000,000,
    // and since both sizes are exact the estimate isn't marked approximate.
    const QJsonArray exact = {video(1080, 10000000), audio({{"filesize", 2000000}})};
    QTest::newRow("exact sizes") << probe(exact, 60) << "1080p MP4" << E({12000000, false, 1080});
    // The audio has only a bitrate, so its size comes from the duration: 128 kbit/s is 16,000
    // bytes a second, times 60 is 960,000, plus 10,000,000 of video. One derived part makes the
    // whole sum approximate.
    QTest::newRow("tbr fills in") << probe({video(1080, 10000000), audio({{"tbr", 128}})}, 60) << "1080p MP4"
                                  << E({10960000, true, 1080});
    // The video has neither a size nor a bitrate. A known audio size isn't enough, because a total
    // without the video would mislead, so there is no estimate.
    QTest::newRow("approx size") << probe({video(720, QJsonValue()), audio({{"filesize", 5}})}, 60) << "720p MP4"
                                 << E();
    QJsonObject approx = video(720, QJsonValue());
    approx.insert("filesize_approx", 3000);
    QTest::newRow("filesize_approx") << probe({approx, audio({{"filesize", 1000}})}) << "720p MP4"
                                     << E({4000, true, 720});
    // An MP3 is sized from the preset's bitrate and not from the source audio: 192,000 / 8 is
    // 24,000 bytes a second, times 600 is 14,400,000. Without a duration, as in the next row,
    // nothing can be worked out. Audio presets report resolution 0.
    QTest::newRow("mp3 by duration") << probe(exact, 600) << "MP3 192 kbps" << E({14400000, true, 0});
    QTest::newRow("mp3 without duration") << probe(exact) << "MP3 192 kbps" << E();
    QTest::newRow("m4a exact") << probe(exact, 60) << "M4A" << E({2000000, false, 0});
    // The source audio's size is used here as well, but flagged approximate, unlike the M4A row
    // above with the same 2,000,000 bytes.
    QTest::newRow("flac approximate") << probe(exact, 60) << "FLAC (Lossless)" << E({2000000, true, 0});
    QTest::newRow("no formats") << probe({}) << "720p MP4" << E();
    QTest::newRow("not json") << QByteArray("{oops") << "720p MP4" << E();
    QTest::newRow("array") << QByteArray("[]") << "720p MP4" << E();
    QTest::newRow("zero size") << probe({video(720, 0), audio({{"filesize", 0}})}) << "720p MP4" << E();
    // 1e300 is a valid JSON number but far beyond a 64-bit integer, so it has to be turned down
    // before any conversion.
    QTest::newRow("huge size") << probe({video(720, 1e300), audio({{"filesize", 1}})}) << "720p MP4" << E();
    // The first entry has an empty format list and must be passed over. The duration sits in the
    // second entry, not at the top level.
    const QByteArray playlist = QJsonDocument(QJsonObject{
        {"entries", QJsonArray{QJsonObject{{"id", "empty"}, {"formats", QJsonArray{}}},
                               QJsonObject{{"id", "second"}, {"duration", 60}, {"formats", exact}}}}})
                                    .toJson();
    QTest::newRow("first playlist entry with formats") << playlist << "1080p MP4" << E({12000000, false, 1080});
}

void EngineHelpersTest::sizeEstimates()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, preset);
    QFETCH(std::optional<VideoFormatEstimate>, estimate);
    const auto found = estimateFormatSize(json, preset);
    // QCOMPARE leaves the function on a mismatch, so once found holds a value below, estimate
    // holds one too and both can be dereferenced.
    QCOMPARE(found.has_value(), estimate.has_value());
    if (found) {
        QCOMPARE(found->bytes, estimate->bytes);
        QCOMPARE(found->approximate, estimate->approximate);
        QCOMPARE(found->resolution, estimate->resolution);
    }
}

void EngineHelpersTest::directFileNames_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "https://h/media/clip.mp4" << "clip.mp4";
    QTest::newRow("decoded") << "https://h/my%20clip%C3%A9.mp4" << "my clipé.mp4";
    QTest::newRow("query ignored") << "https://h/a.webm?token=1/2" << "a.webm";
    QTest::newRow("trailing slash") << "https://h/a.mov/" << "a.mov";
    // The name is percent-decoded before it is judged. Here the decoded last segment contains
    // slashes, so it is no plain file name and the fallback "video.mp4" is used.
    QTest::newRow("encoded slash") << "https://h/x%2F..%2F..%2Fetc.mp4" << "video.mp4";
    QTest::newRow("dot-dot") << "https://h/a/%2E%2E" << "video.mp4";
    QTest::newRow("hidden") << "https://h/.clip.mp4" << "video.mp4";
    QTest::newRow("newline") << "https://h/a%0Ab.mp4" << "video.mp4";
    QTest::newRow("nul") << "https://h/a%00b.mp4" << "video.mp4";
    QTest::newRow("bidi override") << "https://h/a%E2%80%AEmp4.exe.mp4" << "video.mp4";
    // The limit is 255 bytes for the whole name: 252 letters plus ".mp4" is 256 and falls back,
    // while 251 plus 4 in the next row just fits.
    QTest::newRow("256 bytes") << "https://h/" + QString(252, 'a') + ".mp4" << "video.mp4";
    QTest::newRow("255 bytes") << "https://h/" + QString(251, 'a') + ".mp4" << QString(251, 'a') + ".mp4";
    // Shows that the limit counts UTF-8 bytes. Each emoji takes 4, so 64 of them and ".mp4" make
    // 260 bytes, although the QString is only 132 UTF-16 units long.
    QTest::newRow("emoji over 255 bytes") << "https://h/" + QString("😀").repeated(64) + ".mp4" << "video.mp4";
    QTest::newRow("empty") << "https://h/" << "video.mp4";
}

void EngineHelpersTest::directFileNames()
{
    QFETCH(QString, link);
    QFETCH(QString, name);
    QCOMPARE(directTransferFileName(QUrl(link)), name);
}

void EngineHelpersTest::committableFiles_data()
{
    QTest::addColumn<QString>("reported"); // {t} is the transfer folder
    QTest::addColumn<bool>("accepted");
    QTest::newRow("media file") << "{t}/clip.mp4" << true;
    QTest::newRow("subtitle") << "{t}/clip.en.vtt" << true;
    QTest::newRow("upper-case extension") << "{t}/CLIP.MKV" << true;
    QTest::newRow("dot segment inside") << "{t}/./sub/../clip.mp4" << true;
    QTest::newRow("through ..") << "{t}/../outside.mp4" << false;
    // The path begins with the transfer folder's path as text but lies in a different folder, so a
    // bare prefix comparison would wrongly accept it.
    QTest::newRow("sibling with same prefix") << "{t}-evil/clip.mp4" << false;
    QTest::newRow("the folder itself") << "{t}" << false;
    QTest::newRow("relative") << "clip.mp4" << false;
    QTest::newRow("empty file") << "{t}/empty.mp4" << false;
    QTest::newRow("missing") << "{t}/missing.mp4" << false;
    QTest::newRow("script") << "{t}/run.sh" << false;
    QTest::newRow("part file") << "{t}/clip.mp4.part" << false;
    QTest::newRow("folder named like media") << "{t}/dir.mp4" << false;
    QTest::newRow("link to outside") << "{t}/link.mp4" << false;
}

void EngineHelpersTest::committableFiles()
{
    QFETCH(QString, reported);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString transfer = dir.filePath(".tavrin-transfer-T");
    // "sub" must exist for the path with "./sub/../" to resolve on disk, and "dir.mp4" is a folder
    // so that its media extension alone can't get it accepted.
    QVERIFY(QDir().mkpath(transfer + "/sub") && QDir().mkpath(transfer + "/dir.mp4") && QDir().mkpath(transfer + "-evil"));
    // The files that should be refused get contents as well, so that a refusal comes from their
    // extension or place and not from being empty or missing.
    for (const QString &name : {transfer + "/clip.mp4", transfer + "/clip.en.vtt", transfer + "/CLIP.MKV",
                                transfer + "/run.sh", transfer + "/clip.mp4.part", transfer + "-evil/clip.mp4",
                                dir.filePath("outside.mp4")}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
    }
    QFile(transfer + "/empty.mp4").open(QIODevice::WriteOnly);
    // The link's target is a non-empty .mp4, and the link itself lies inside the folder. It must
    // be refused because following it leads outside.
    QVERIFY(QFile::link(dir.filePath("outside.mp4"), transfer + "/link.mp4"));

    // The placeholder is filled in here because the temporary folder gets its path only when the
    // test runs, after the table was built.
    const QString path = QString(reported).replace("{t}", transfer);
    QCOMPARE(checkedTransferFile(path, transfer).has_value(), accepted);
}

void EngineHelpersTest::visibleFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("visible");
    QTest::newRow("plain") << "clip_abc.mp4" << "clip_abc.mp4";
    QTest::newRow("title starting with a dot") << ".hidden title_abc.mp4" << "hidden title_abc.mp4";
    QTest::newRow("ellipsis title") << "...and then_abc.mp4" << "and then_abc.mp4";
    // Dropping the leading dot would leave just "mp4", a name without a stem or extension, so a
    // default stem is supplied.
    QTest::newRow("nothing but the extension") << ".mp4" << "video.mp4";
    QTest::newRow("dots inside stay") << "a.b.c.mp4" << "a.b.c.mp4";
}

void EngineHelpersTest::visibleFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, visible);
    QCOMPARE(visibleFileName(name), visible);
}

// A link longer than any fixed buffer still reads back whole, so the same link is recognised as such.
// (ext4 keeps at most a block's worth of attributes; tmpfs keeps long ones.)
void EngineHelpersTest::originOfAnyLength()
{
    // /dev/shm is normally tmpfs, which can hold the long attribute. Where it isn't writable, the
    // empty template makes QTemporaryDir use its default location.
    QTemporaryDir dir(QFileInfo("/dev/shm").isWritable() ? "/dev/shm/tavrin-origin-XXXXXX" : QString());
    const QString file = dir.filePath("clip.mp4");
    const QString link = "https://example.com/clip.mp4?token=" + QString(20000, u'x');
    // The QFile closes when the lambda returns, so the bytes are flushed before commitFile gets
    // the path.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    QVERIFY(write(dir.filePath("first"), "first"));
    QCOMPARE(commitFile(file, dir.filePath("first"), link, nullptr), std::optional(file));
    // The later steps depend on the origin link having been stored whole, so a file system that
    // can't do this skips them instead of failing.
    if (originLink(file) != link)
        QSKIP("this file system keeps no long extended attributes");
    QVERIFY(write(dir.filePath("second"), "second"));
    QCOMPARE(commitFile(file, dir.filePath("second"), link, nullptr), std::optional(file)); // replaced
    QVERIFY(write(dir.filePath("third"), "third"));
    // The link differs only in its last character, after more than 20,000 equal ones. It must
    // count as another origin, so the existing clip.mp4 is kept and the new file gets a numbered
    // name.
    QCOMPARE(commitFile(file, dir.filePath("third"), link + "y", nullptr), std::optional(dir.filePath("clip (2).mp4")));
}

void EngineHelpersTest::loginMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("login");
    QTest::newRow("age") << "ERROR: [youtube] x: Sign in to confirm your age" << true;
    QTest::newRow("private") << "ERROR: Private video. Sign in if you've been granted access" << true;
    QTest::newRow("members") << "This video is MEMBERS-ONLY content" << true;
    QTest::newRow("cookies hint") << "Use --cookies-from-browser or --cookies for the authentication" << true;
    // A 403 alone doesn't prove that signing in would help, so it must not be reported as a login
    // problem.
    QTest::newRow("403") << "ERROR: unable to download video data: HTTP Error 403: Forbidden" << false;
    QTest::newRow("empty") << "" << false;
}

void EngineHelpersTest::loginMessages()
{
    QFETCH(QString, text);
    QFETCH(bool, login);
    QCOMPARE(isLoginRequiredMessage(text), login);
}

void EngineHelpersTest::probeMessages_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("http") << "ERROR: [generic] x: Unable to download webpage: HTTP Error 429: Too Many Requests"
                          << "The server returned HTTP 429.";
    QTest::newRow("timeout") << "ERROR: [generic] x: Unable to download webpage: The read operation Timed Out"
                             << "The video server took too long to respond. Try again.";
    // The line matches both rules. The HTTP status is more precise than the timeout text and wins.
    QTest::newRow("http before timeout") << "ERROR: HTTP Error 504: Gateway timed out"
                                         << "The server returned HTTP 504.";
    // A status needs three digits. Text that fits no rule comes back unchanged.
    QTest::newRow("two digits") << "ERROR: HTTP Error 44 odd" << "ERROR: HTTP Error 44 odd";
    QTest::newRow("other") << "ERROR: Unsupported URL: https://x" << "ERROR: Unsupported URL: https://x";
}

void EngineHelpersTest::probeMessages()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    QCOMPARE(probeErrorMessage(line), message);
}

void EngineHelpersTest::failureText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<std::optional<QString>>("text");
    using T = std::optional<QString>;

    // The last line containing "ERROR:" is taken whole, even where the marker stands in mid-line,
    // and ordinary output after it doesn't displace it.
    QTest::newRow("last error wins") << QStringList{"ERROR: first", "[download] x", "WARNING: y ERROR: second", "done"}
                                     << T("WARNING: y ERROR: second");
    QTest::newRow("nothing") << QStringList{"[generic] x", "done"} << T();
    const QStringList traceback = {
        "Extracting cookies from firefox", "Traceback (most recent call last):",
        "  File \"/usr/bin/yt-dlp\", line 8, in <module>", "    sys.exit(main())", "             ^^^^^^",
        "FileNotFoundError: could not find firefox cookies database in /home/u/.mozilla/firefox"};
    // The useful part of a Python traceback is the first line after the indented frames, which
    // names the exception.
    QTest::newRow("traceback") << traceback << T(traceback.last());
    // An explicit ERROR line wins even though the traceback comes later.
    QTest::newRow("error beats traceback") << QStringList{"ERROR: real"} + traceback << T("ERROR: real");
    QTest::newRow("chained traceback")
        << traceback + QStringList{"During handling of the above exception, another exception occurred:",
                                   "Traceback (most recent call last):", "  File \"x\", line 1", "KeyError: 'k'"}
        << T("KeyError: 'k'");
    // The output ends within the frames, so no exception line was seen and there is no text to
    // give.
    QTest::newRow("unfinished traceback") << QStringList{"Traceback (most recent call last):", "  File \"x\""} << T();
}

void EngineHelpersTest::failureText()
{
    QFETCH(QStringList, lines);
    QFETCH(std::optional<QString>, text);
    RunFailureText failure;
    // The views point into the strings of lines, which must stay alive and unchanged until the
    // comparisons below are done.
    QList<QStringView> views;
    for (const QString &line : lines) {
        failure.note(line);
        views.append(line);
    }
    QCOMPARE(failure.text(), text);
    // The probe reads a traceback the same way.
    if (!text || !text->contains("ERROR:"))
        QCOMPARE(tracebackLastLine(views), text);
    else
        QCOMPARE(lastErrorLine(views), text);
}

void EngineHelpersTest::progressThrottle()
{
    ProgressLineThrottle throttle;
    // Times are passed in rather than read by the throttle, so the test steps through the
    // intervals exactly and without waiting.
    const auto t0 = ProgressLineThrottle::Clock::now();
    QVERIFY(throttle.admit(progressLine("a|137", "downloading"), t0));
    QVERIFY(!throttle.admit(progressLine("a|137", "downloading"), t0 + 100ms));
    QVERIFY(throttle.admit(progressLine("a|140", "downloading"), t0 + 100ms)); // another stream
    QVERIFY(throttle.admit(progressLine("a|137", "finished"), t0 + 150ms));    // finished always passes
    // One millisecond decides: at 299 ms after the first admitted line this one is still held
    // back, at 300 ms the next passes and starts a new wait for its stream.
    QVERIFY(!throttle.admit(progressLine("a|137", "downloading"), t0 + 299ms));
    QVERIFY(throttle.admit(progressLine("a|137", "downloading"), t0 + 300ms));
    QVERIFY(!throttle.admit(progressLine("a|137", "downloading"), t0 + 400ms));
    // Lines that aren't readable progress pass at a moment when this stream's progress is held
    // back: a plan line, plain yt-dlp output, and a progress line whose payload isn't JSON.
    QVERIFY(throttle.admit(u"ZELTRA_PLAN:a|137|NA|[]", t0 + 400ms));
    QVERIFY(throttle.admit(u"[download] Downloading item 1 of 2", t0 + 400ms));
    QVERIFY(throttle.admit(u"ZELTRA_PROGRESS:a|137|not json", t0 + 400ms));
}

// Runs the tests under QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(EngineHelpersTest)
#include "tst_engine_helpers.moc"
