// The download runner against the fake yt-dlp: commits, clean-up, failure texts, retries, cancel and
// pause, and what it refuses to move.
#include "DownloadRunner.h"
#include "EngineCapabilities.h"
#include "EngineRunHarness.h"
#include "FileCommit.h"
#include "MetadataProbe.h"
#include "TestEnvironment.h"
#include "TransferOwnerMark.h"
#include "VideoDownloadCancellation.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <future>
#include <utime.h>

using namespace enginetest;
using tavrin::test::TestEnvironment;

namespace {

// One step that prints several lines, with the delay in seconds between them. At 0 they come as
// one burst.
QJsonObject lines(const QStringList &text, double delay = 0)
{
    return {{"stdout", QJsonArray::fromStringList(text)}, {"delay", delay}};
}
// A size of 0 makes the empty file that the runner must refuse; the default is simply large enough
// to be accepted.
QJsonObject write(const QString &name, int size = 1000) { return {{"write", name}, {"size", size}}; }
// The line yt-dlp prints after moving a finished file. The fake puts its output folder in place of
// {dir}, since the test cannot know the transfer folder's name beforehand.
QJsonObject fileLine(const QString &name) { return {{"stdout", "ZELTRA_FILE:{dir}/" + name}}; }
// Used at the end of scripts that must be stopped from outside: with 60 seconds, a run that waited
// for the engine would break the time limits of the tests.
QJsonObject sleepFor(double seconds) { return {{"sleep", seconds}}; }

// A script for each engine call, whatever its number. Tests that need a different second call
// build "cases" with if_call themselves.
QJsonObject scenario(const QJsonArray &steps, int exit = 0)
{
    return {{"steps", steps}, {"exit", exit}};
}

// Follows the layout of the runner's progress template: id, format and the progress as JSON. The
// status text matters, because "downloading" lines may be thinned while a "finished" line must
// come through.
QString progress(const char *status, int bytes)
{
    return QStringLiteral("ZELTRA_PROGRESS:vid|18|{\"status\": \"%1\", \"downloaded_bytes\": %2, \"total_bytes\": 4000}")
        .arg(status)
        .arg(bytes);
}

// A file that cannot be opened gives an empty string, which fails against the non-empty texts it
// is compared with.
QString fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The last line of a Python traceback. It has no "ERROR:" prefix, so the runner must recognise it
// in another way, and it also sets off the retry without browser cookies.
const QString cookieTraceback = "FileNotFoundError: could not find firefox cookies database in /home/u/.mozilla/firefox";

} // namespace

// Runs runDownload against a scripted engine. FakeEngineSetup sets the script, request() supplies
// a request whose lines go to the recorder, and a test then checks four things: the returned text,
// the recorded lines, the files left in the destination and the argument lists the fake was called
// with. Scripts whose processes are watched print "PID {pid}" first, so the test can find the
// engine's process group. Runs that must be disturbed go through std::async, because runDownload
// blocks until the run is over.
class DownloadRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commitsEachReportedFileAndLeavesNothingElse();
    void childCannotClaimACommit();
    void replacesAnExistingFile();
    void committedNamesAreNeverHidden();
    void playlistWithFailedItemsStillSucceeds();
    void failureTexts_data();
    void failureTexts();
    void refusedFilesStopTheRun_data();
    void refusedFilesStopTheRun();
    void moveFailureStopsTheRun();
    void cancelInTheMiddle();
    void cancelBeforeTheStart();
    void unreadableOutputEndsTheRun();
    void runSweepsAbandonedTransferFiles();
    void cancelAnEngineThatNeverExits();
    void pauseHoldsTheWholeRun();
    void missingEngine();
    void infoDocument();
    void unreadableInfoDocument();
    void publicRetryAfterUnreadableBrowserCookies_data();
    void publicRetryAfterUnreadableBrowserCookies();
    void playerClientRetry_data();
    void playerClientRetry();
    void progressLinesThinnedForTheInstalledEngine();
    void newerEngineGetsItsOwnOptions();

private:
    // The source matters beyond the argument list: it decides whether an existing file may be
    // replaced and whether the player client retry applies.
    DownloadRequest request(const QString &source = "https://example.com/watch/1");
    QString destination() const { return m_env.path("Downloads"); }

    TestEnvironment m_env;
    // Filled by the runner's callback, which in the asynchronous tests runs while the test thread
    // waits for a line or reads the list.
    LineRecorder m_recorder;
};

// Everything else depends on the environment, so an invalid one fails here at once.
void DownloadRunnerTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    // Learn the fake's options before any test counts its calls.
    QCOMPARE(engineCapabilities(TestEnvironment::fakeYtDlp(), nullptr), EngineCapabilities{});
}

// Runs before each test. The destination is removed and not created again, so the runner has to
// create it; tests that need files there beforehand make it themselves. Recorded lines must go
// too, or a wait for a prefix could be met by an earlier test's line.
void DownloadRunnerTest::init()
{
    QDir(destination()).removeRecursively();
    m_recorder.clear();
}

// Each request has a cancellation object of its own, so cancelling one run does not carry over to
// the next. Retries, playlist and session stay at their defaults.
DownloadRequest DownloadRunnerTest::request(const QString &source)
{
    DownloadRequest r;
    r.enginePath = TestEnvironment::fakeYtDlp();
    r.ffmpegPath = "/usr/bin/ffmpeg";
    r.source = source;
    r.format = "720p MP4";
    r.folder = destination();
    r.onLine = m_recorder.callback();
    r.cancellation = std::make_shared<VideoDownloadCancellation>();
    return r;
}

// The normal path: the engine writes into a transfer folder, reports a file, and the runner moves
// it to the destination and announces it.
void DownloadRunnerTest::commitsEachReportedFileAndLeavesNothingElse()
{
    // The .part file is never reported, so it must vanish together with the transfer folder.
    FakeEngineSetup fake(scenario({lines({"ZELTRA_PLAN:vid|18|NA|{}", progress("downloading", 10)}),
                                   write("clip_vid.mp4"), write("clip_vid.mp4.part", 5), fileLine("clip_vid.mp4"),
                                   lines({"[download] done"})}));
    const QString result = runDownload(request());
    const QString saved = destination() + "/clip_vid.mp4";
    QCOMPARE(result, "SAVED:" + saved);
    QCOMPARE(QFileInfo(saved).size(), 1000);
    QCOMPARE(treeEntries(destination()), QStringList{"clip_vid.mp4"}); // transfer folder and part file gone

    const QStringList seen = m_recorder.lines();
    QVERIFY(seen.contains("ZELTRA_COMMITTED:" + saved));
    QVERIFY(seen.contains("ZELTRA_PLAN:vid|18|NA|{}"));
    QVERIFY(seen.contains("[download] done"));
    // The engine's own file line is held back: it names a path in the transfer folder that no
    // longer exists after the move. Listeners get ZELTRA_COMMITTED with the final path instead.
    QVERIFY(std::none_of(seen.begin(), seen.end(), [](const QString &l) { return l.startsWith("ZELTRA_FILE:"); }));

    const QList<QStringList> runs = fake.runs();
    QCOMPARE(runs.size(), 1);
    // The link ends the list, after "--", just as in the argument tests; here it is seen from the
    // receiving side.
    QCOMPARE(runs[0].mid(runs[0].size() - 2), QStringList({"--", "https://example.com/watch/1"}));
    const QString output = runs[0][runs[0].indexOf("-o") + 1];
    // The transfer folder lies inside the destination, is hidden by its leading dot and has a
    // fresh UUID in its name, so runs into the same folder do not meet.
    QVERIFY2(QRegularExpression("/Downloads/\\.tavrin-transfer-[0-9A-F-]{36}/%\\(title\\)s_%\\(id\\)s\\.%\\(ext\\)s$")
                 .match(output).hasMatch(), qPrintable(output));
}

// A site's text (an error message, a title) can hold a line break followed by anything; only the runner
// itself may announce a committed file.
void DownloadRunnerTest::childCannotClaimACommit()
{
    // The forged line is dropped and does not count as a saved file. The result is therefore the
    // error line before it, as for any other failed run.
    FakeEngineSetup fake(scenario({lines({"ERROR: bad page", "ZELTRA_COMMITTED:/etc/passwd"})}, 1));
    const QString result = runDownload(request());
    QVERIFY(!result.startsWith("SAVED:"));
    QVERIFY(!m_recorder.lines().contains("ZELTRA_COMMITTED:/etc/passwd"));
    QCOMPARE(result, QStringLiteral("ERROR: bad page"));
}

// Generic pages and feeds name different videos alike ("master_master.mp4"): a file saved from the
// same link is replaced, one saved from another link (or put there by the user) is kept.
void DownloadRunnerTest::replacesAnExistingFile()
{
    QVERIFY(QDir().mkpath(destination()));
    // True only if the complete content was written, so a failed preparation is not taken for a
    // fault of the runner.
    const auto place = [&](const QString &name, const QByteArray &content) {
        QFile old(destination() + "/" + name);
        return old.open(QIODevice::WriteOnly) && old.write(content) == content.size();
    };
    QVERIFY(place("a.mp4", "same link"));
    // Marks the file as saved from the link that request() uses by default; this mark, not the
    // name, allows the replacement below.
    setOriginLink(destination() + "/a.mp4", "https://example.com/watch/1");
    FakeEngineSetup fake(scenario({QJsonObject{{"write", "a.mp4"}, {"content", "new file"}}, fileLine("a.mp4")}));
    QCOMPARE(runDownload(request()), "SAVED:" + destination() + "/a.mp4");
    QCOMPARE(fileContent(destination() + "/a.mp4"), QString("new file"));
    // The new file carries the mark again. Without it the next download of the same link would be
    // saved as a second copy.
    QCOMPARE(originLink(destination() + "/a.mp4"), std::optional<QString>("https://example.com/watch/1"));

    // The script is still in force and writes a.mp4 again, but the link differs, so the file gets
    // the next free name, "a (2).mp4".
    QCOMPARE(runDownload(request("https://example.com/watch/2")), "SAVED:" + destination() + "/a (2).mp4");
    QCOMPARE(fileContent(destination() + "/a.mp4"), QString("new file"));
    // Has no origin mark, which counts as the user's own file and is kept even though the name is
    // the same.
    QVERIFY(place("b.mp4", "the user's own"));
    FakeEngineSetup other(scenario({QJsonObject{{"write", "b.mp4"}, {"content", "new file"}}, fileLine("b.mp4")}));
    QCOMPARE(runDownload(request()), "SAVED:" + destination() + "/b (2).mp4");
    QCOMPARE(fileContent(destination() + "/b.mp4"), QString("the user's own"));
}

// A title starting with "." would make a hidden file that file managers do not show.
void DownloadRunnerTest::committedNamesAreNeverHidden()
{
    // The engine writes and reports the name with its dot; only the move to the destination takes
    // it off, giving "secret_vid.mp4".
    FakeEngineSetup fake(scenario({write(".secret_vid.mp4"), fileLine(".secret_vid.mp4")}));
    QCOMPARE(runDownload(request()), "SAVED:" + destination() + "/secret_vid.mp4");
    QCOMPARE(treeEntries(destination()), QStringList{"secret_vid.mp4"});
}

void DownloadRunnerTest::playlistWithFailedItemsStillSucceeds()
{
    // yt-dlp exits with 1 when a playlist item failed, even if others were saved. The exit code
    // alone must not turn such a run into a failure.
    FakeEngineSetup fake(scenario({lines({"[download] Downloading item 1 of 3"}), write("one.mp4"), fileLine("one.mp4"),
                                   lines({"[download] Downloading item 2 of 3", "ERROR: [generic] item 2: HTTP Error 404"}),
                                   lines({"[download] Downloading item 3 of 3"}), write("three.mp4"),
                                   fileLine("three.mp4")},
                                  1));
    DownloadRequest r = request("https://www.youtube.com/playlist?list=x");
    r.includesPlaylist = true;
    // The link and this flag would permit a retry and the exit code is 1, so it is the committed
    // files alone that prevent a second call.
    r.allowsPlayerClientRetry = true;
    // The result names the last file saved; the earlier one is known only from its
    // ZELTRA_COMMITTED line.
    QCOMPARE(runDownload(r), "SAVED:" + destination() + "/three.mp4");
    QCOMPARE(treeEntries(destination()), QStringList({"one.mp4", "three.mp4"}));
    QCOMPARE(fake.runs().size(), 1); // nothing committed is retried

    // The same exit after committing, outside a playlist, is a failure that keeps its files.
    FakeEngineSetup single(scenario({write("solo.mp4"), fileLine("solo.mp4"), lines({"ERROR: postprocessing failed"})}, 1));
    // Without includesPlaylist the exit code decides: the error is returned, although the file had
    // already been moved and stays where it is.
    QCOMPARE(runDownload(request()), QString("ERROR: postprocessing failed"));
    QVERIFY(QFileInfo::exists(destination() + "/solo.mp4"));
}

// Each row is one way to end without a usable file, with the text the user gets to see.
void DownloadRunnerTest::failureTexts_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QString>("result");

    const QString none = "Download did not produce a verified file. Please try again.";
    QTest::newRow("prints nothing, exits 0") << scenario({}) << none;
    QTest::newRow("prints nothing, exits 1") << scenario({}, 1) << none;
    // The last line that contains "ERROR:" wins, even if something stands before it. "bye" comes
    // later but holds no error text.
    QTest::newRow("last error line") << scenario({lines({"ERROR: first", "[info] x", "WARNING: ERROR: second", "bye"})}, 1)
                                     << "WARNING: ERROR: second";
    // Exit code 0 is no proof of success: without a reported file the run has failed, and the
    // error line explains why.
    QTest::newRow("exit 0 with an error and no file") << scenario({lines({"ERROR: Unsupported URL"})}) << "ERROR: Unsupported URL";
    // Raw output has no line break at the end. The text still has to serve as the result.
    QTest::newRow("unterminated last line") << scenario({QJsonObject{{"raw", "ERROR: cut short"}}}, 1) << "ERROR: cut short";
    // Only the final line of a traceback says what went wrong; the lines above it are call sites.
    QTest::newRow("traceback")
        << scenario({QJsonObject{{"stderr", QJsonArray{"Traceback (most recent call last):", "  File \"x\", line 1",
                                                       "    main()", cookieTraceback}}}}, 1)
        << cookieTraceback;
    // Titles are foreign text inside the runner's own marked lines, so "ERROR:" there must not be
    // shown as the cause. With no other error the general text is used.
    QTest::newRow("error text inside a title")
        << scenario({lines({"ZELTRA_METADATA:{\"title\": \"ERROR: gotcha\"}", "ZELTRA_ITEM:{\"title\": \"ERROR: x\"}"})}, 1)
        << none;
}

// Also makes sure that none of these endings leaves a transfer folder behind.
void DownloadRunnerTest::failureTexts()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(QString, result);
    FakeEngineSetup fake(scenario);
    QCOMPARE(runDownload(request()), result);
    if (result == "ERROR: cut short")
        QVERIFY(!m_recorder.lines().contains(result)); // an unterminated line is never passed on
    for (const QString &entry : treeEntries(destination()))
        QVERIFY2(!entry.startsWith(".tavrin-transfer-"), qPrintable(entry));
}

// Paths and files the runner must not move, although the engine reports them as finished.
void DownloadRunnerTest::refusedFilesStopTheRun_data()
{
    QTest::addColumn<QJsonArray>("steps");

    QTest::newRow("outside the folder") << QJsonArray{QJsonObject{{"stdout", "ZELTRA_FILE:{outside}"}}};
    // {dir} is a transfer folder inside the destination, so two steps up lead to the folder that
    // holds victim.mp4. The path begins with the transfer folder, so comparing prefixes alone
    // would let it pass.
    QTest::newRow("through ..") << QJsonArray{QJsonObject{{"stdout", "ZELTRA_FILE:{dir}/../../victim.mp4"}}};
    QTest::newRow("empty file") << QJsonArray{write("empty.mp4", 0), fileLine("empty.mp4")};
    // Large enough and in the right place; only the file type is wrong.
    QTest::newRow("not media") << QJsonArray{write("payload.desktop"), fileLine("payload.desktop")};
    QTest::newRow("missing") << QJsonArray{fileLine("never-written.mp4")};
}

// One refused file ends the whole run: the engine and its child are stopped, nothing is moved, and
// the file outside stays untouched.
void DownloadRunnerTest::refusedFilesStopTheRun()
{
    QFETCH(QJsonArray, steps);
    const QString victim = m_env.path("victim.mp4"); // beside the download folder
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep me") == 7);
    file.close();

    // The child process shows that the whole process group is stopped, not only the engine. It
    // would live for 60 seconds by itself.
    QJsonArray all{QJsonObject{{"stdout", "PID {pid}"}}, QJsonObject{{"child", 60}}};
    for (const QJsonValue &step : steps) {
        QJsonObject s = step.toObject();
        // {outside} is filled in here, because the path of the file is known only to the test and
        // not to the fake.
        if (s.contains("stdout"))
            s["stdout"] = s["stdout"].toString().replace("{outside}", victim);
        all.append(s);
    }
    all.append(sleepFor(60));
    FakeEngineSetup fake(scenario(all));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runDownload(request()), QString("The file couldn’t be opened because it isn’t in the correct format."));
    // The script would sleep for 60 seconds after the refused file, so ending within 10 shows that
    // the engine was stopped.
    QVERIFY2(clock.elapsed() < 10000, "the run waited for the engine instead of stopping it");

    // If no PID line was recorded, value(0) is an empty string, the number becomes 0 and the check
    // below fails instead of asking about process group 0.
    const QString pidLine = m_recorder.lines().filter(QRegularExpression("^PID \\d+$")).value(0);
    const pid_t pid = pidLine.mid(4).toInt();
    QVERIFY(pid > 0);
    // Polls, because a killed process may need a moment to disappear from the process table.
    QVERIFY2(eventually([&] { return liveGroupMembers(pid).isEmpty(); }), "a process of the run is still alive");
    QCOMPARE(fileContent(victim), QString("keep me"));
    QCOMPARE(treeEntries(destination()), QStringList()); // nothing moved, transfer folder gone
}

// Unlike a refused file this one is valid, and only the move goes wrong. The result then names the
// file, the folder and the system's reason.
void DownloadRunnerTest::moveFailureStopsTheRun()
{
    // The longest name there is, already taken by a folder: the numbered name the file would take
    // instead is too long for the file system.
    const QString name = QString(251, u'a') + ".mp4";
    // The name has 251 + 4 = 255 bytes, the usual limit for one name on Linux. A number such as "
    // (2)" adds four more, so the move fails with ENAMETOOLONG. The folder inside it must still be
    // there afterwards.
    QVERIFY(QDir().mkpath(destination() + "/" + name + "/inside"));
    FakeEngineSetup fake(scenario({write(name), fileLine(name), sleepFor(60)}));
    const QString result = runDownload(request());
    QCOMPARE(result, "“" + name + "” couldn’t be moved to “" + destination() + "”: " + strerror(ENAMETOOLONG));
    QCOMPARE(treeEntries(destination()), QStringList({name, name + "/inside"}));
}

// Cancels while the engine has a partial file and a running child. The steps after the long sleep
// must never take effect.
void DownloadRunnerTest::cancelInTheMiddle()
{
    FakeEngineSetup fake(scenario({QJsonObject{{"stdout", "PID {pid}"}}, QJsonObject{{"child", 60}},
                                   write("first.mp4.part", 100), lines({progress("downloading", 100)}),
                                   sleepFor(60), write("late.mp4"), fileLine("late.mp4")}));
    DownloadRequest r = request();
    auto running = std::async(std::launch::async, [&] { return runDownload(r); });
    // The progress line comes after the PID line, the child and the partial file in the script, so
    // once it is seen these are in place.
    QVERIFY(m_recorder.waitForPrefix("ZELTRA_PROGRESS:"));
    // The PID line is the first one printed; mid(4) skips "PID " and leaves the number.
    const pid_t pid = m_recorder.lines().first().mid(4).toInt();
    QVERIFY(liveGroupMembers(pid).size() >= 2); // yt-dlp and its child
    QElapsedTimer clock;
    clock.start();
    r.cancellation->cancel();
    QCOMPARE(running.get(), QString("Download cancelled."));
    QVERIFY(clock.elapsed() < 3000);
    // Checked without polling: when runDownload returns after a cancel, the group has to be gone
    // already.
    QVERIFY(liveGroupMembers(pid).isEmpty());
    QCOMPARE(treeEntries(destination()), QStringList());
}

// A read error on the output pipe is not the end of the output: the run stops its child (which nobody
// would drain any more) and reports the failed read.
void DownloadRunnerTest::unreadableOutputEndsTheRun()
{
    FakeEngineSetup fake(scenario({QJsonObject{{"stdout", "PID {pid}"}}, QJsonObject{{"child", 60}},
                                   write("first.mp4.part", 100), sleepFor(60)}));
    DownloadRequest r = request();
    auto running = std::async(std::launch::async, [&] { return runDownload(r); });
    QVERIFY(m_recorder.waitForPrefix("PID "));
    const pid_t pid = m_recorder.lines().first().mid(4).toInt();
    // The PID line is printed before the child is started, so the group may still have a single
    // member at this point.
    QVERIFY(eventually([&] { return liveGroupMembers(pid).size() >= 2; }));
    // Makes the runner's next read of the output fail while the engine is still alive, which
    // differs from the engine closing its end.
    QVERIFY(tavrin::test::breakOutputPipe(pid));
    // The script sleeps for 60 seconds, so a run that ignored the failed read would still be busy
    // after these 5.
    if (running.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        r.cancellation->cancel(); // do not hang the suite: the assertion below fails
    QCOMPARE(running.get(), QString("The file couldn’t be opened."));
    QVERIFY(eventually([&] { return liveGroupMembers(pid).isEmpty(); }, 2000));
    QCOMPARE(treeEntries(destination()), QStringList());
}

// A program killed in the middle of a run leaves its transfer folder and partial file behind; the next
// run in that folder removes them, and nothing whose owner still runs.
void DownloadRunnerTest::runSweepsAbandonedTransferFiles()
{
    // The folders and files differ in name, mark and age, and the sweep has to decide by these
    // alone. Names ending in DEAD and OLD must go; the rest must stay.
    const QDir folder(destination());
    QVERIFY(folder.mkpath("."));
    const auto makeFile = [&](const QString &name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("fragment") == 8;
    };
    // Owners gone: marked once, the mark since released.
    QVERIFY(folder.mkdir(".tavrin-transfer-DEAD"));
    // The returned mark is not kept, so it is released at the end of this statement, as if its
    // owner had exited.
    QVERIFY(TransferOwnerMark::markFolder(folder.filePath(".tavrin-transfer-DEAD")));
    QVERIFY(makeFile(".tavrin-transfer-DEAD/clip.f1.mp4.part"));
    // Gets no mark here and is brand new, yet the sweep removes it. Only a folder without a mark
    // is spared while it is new.
    QVERIFY(makeFile(".clip.mp4.partial-DEAD"));
    QVERIFY(folder.mkdir(".tavrin-transfer-OLD")); // unmarked and untouched for an hour
    QVERIFY(makeFile(".tavrin-transfer-OLD/x.part"));
    const utimbuf hourAgo{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    // Set after x.part was created, because adding an entry renews the folder's modification time
    // and would make it look new again.
    QCOMPARE(::utime(QFile::encodeName(folder.filePath(".tavrin-transfer-OLD")).constData(), &hourAgo), 0);
    // Owners alive: another run of this program (held marks), or a folder being set up right now.
    QVERIFY(folder.mkdir(".tavrin-transfer-LIVE"));
    // Must stay in a variable until the end of the test: the mark counts as held only as long as
    // this object lives.
    const auto liveFolder = TransferOwnerMark::markFolder(folder.filePath(".tavrin-transfer-LIVE"));
    QVERIFY(liveFolder);
    QVERIFY(makeFile(".clip.mp4.partial-LIVE"));
    const auto liveFile = TransferOwnerMark::markFile(folder.filePath(".clip.mp4.partial-LIVE"));
    QVERIFY(liveFile);
    // A run creates its folder first and marks it afterwards. A new folder without a mark may
    // belong to a run between these two steps, so it is left alone.
    QVERIFY(folder.mkdir(".tavrin-transfer-NEW"));
    // Not ours at all, and a link that must not be followed.
    QVERIFY(makeFile(".hidden-notes"));
    QVERIFY(makeFile("clip.mp4"));
    QTemporaryDir elsewhere;
    // The link has the name of a transfer folder but points elsewhere. Following it would delete
    // files outside the destination, which is what "precious" would reveal.
    QVERIFY(QFile::link(elsewhere.path(), folder.filePath(".tavrin-transfer-LINK")));
    QFile precious(elsewhere.filePath("precious"));
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();

    FakeEngineSetup fake(scenario({write("a.mp4"), fileLine("a.mp4")}));
    QCOMPARE(runDownload(request()), "SAVED:" + destination() + "/a.mp4");
    // The run's own transfer folder is missing from this list as well. The .tavrin-owner file is
    // the mark that markFolder puts inside a folder.
    QCOMPARE(treeEntries(destination()),
             QStringList({".clip.mp4.partial-LIVE", ".hidden-notes", ".tavrin-transfer-LINK", ".tavrin-transfer-LIVE",
                          ".tavrin-transfer-LIVE/.tavrin-owner", ".tavrin-transfer-NEW", "a.mp4", "clip.mp4"}));
    QVERIFY(QFileInfo::exists(elsewhere.filePath("precious")));
}

// A request cancelled beforehand must not start a download at all, so the fake records no run.
void DownloadRunnerTest::cancelBeforeTheStart()
{
    FakeEngineSetup fake(scenario({write("a.mp4"), fileLine("a.mp4")}));
    DownloadRequest r = request();
    r.cancellation->cancel();
    QCOMPARE(runDownload(r), QString("Download cancelled."));
    QVERIFY(fake.runs().isEmpty());
    // Either is fine: the runner may stop before or after it creates the destination, as long as
    // nothing is left in it.
    QVERIFY(!QFileInfo::exists(destination()) || treeEntries(destination()).isEmpty());
}

// Cancels during the question for the engine's options, before there is a download that could be
// stopped.
void DownloadRunnerTest::cancelAnEngineThatNeverExits()
{
    // Not even --help answers: the capability check must give way to the cancel too.
    QTemporaryDir dir;
    const QString engine = dir.filePath("stuck-yt-dlp");
    QFile script(engine);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // exec replaces the shell with sleep, so the process keeps the printed number and never
    // answers, whatever arguments it gets.
    script.write("#!/bin/sh\necho \"PID $$\"\nexec sleep 3600\n");
    // Writes out the buffered text and ends the write access; Linux refuses to run a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    DownloadRequest r = request();
    r.enginePath = engine;
    auto running = std::async(std::launch::async, [&] { return runDownload(r); });
    // There is no download line to wait for, so a fixed wait gives the run time to start the
    // script.
    QThread::msleep(300);
    r.cancellation->cancel();
    QCOMPARE(running.get(), QString("Download cancelled."));
    QVERIFY(!QFileInfo::exists(destination()) || treeEntries(destination()).isEmpty());
    // Once --help fails, the engine is asked again next time (and still cancels cleanly).
    auto second = std::make_shared<VideoDownloadCancellation>();
    // The running task reads r by reference. Replacing the object is allowed here only because the
    // first run has ended with get().
    r.cancellation = second;
    auto again = std::async(std::launch::async, [&] { return runDownload(r); });
    QThread::msleep(300);
    second->cancel();
    QCOMPARE(again.get(), QString("Download cancelled."));
}

// Pausing has to stop the processes themselves; merely holding back lines would let the download
// go on.
void DownloadRunnerTest::pauseHoldsTheWholeRun()
{
    QStringList ticks;
    for (int i = 1; i <= 12; ++i)
        ticks << QString("tick %1").arg(i);
    // Twelve lines at 0.1 seconds take a little over a second, so the pause after "tick 2" falls
    // well inside the output.
    FakeEngineSetup fake(scenario({QJsonObject{{"stdout", "PID {pid}"}}, QJsonObject{{"child", 60}}, lines(ticks, 0.1),
                                   write("a.mp4"), fileLine("a.mp4")}));
    DownloadRequest r = request();
    auto running = std::async(std::launch::async, [&] { return runDownload(r); });
    QVERIFY(m_recorder.waitForPrefix("tick 2"));
    r.cancellation->setPaused(true);
    const pid_t pid = m_recorder.lines().first().mid(4).toInt();
    // 'T' is the state of a stopped process. The size check is needed because all_of is true for
    // an empty list, which would let a vanished group pass as paused.
    QVERIFY(eventually([&] {
        const QList<pid_t> members = liveGroupMembers(pid);
        return members.size() >= 2
            && std::all_of(members.begin(), members.end(), [](pid_t p) { return processState(p) == 'T'; });
    }));
    QThread::msleep(200); // lines already in the pipe
    const qsizetype before = m_recorder.lines().size();
    // An engine still running would print about six more lines in this time.
    QThread::msleep(600);
    QCOMPARE(m_recorder.lines().size(), before);
    // After resuming, the run must finish normally, including the last tick and the file, so the
    // pause has lost nothing.
    r.cancellation->setPaused(false);
    QCOMPARE(running.get(), "SAVED:" + destination() + "/a.mp4");
    QVERIFY(m_recorder.lines().contains("tick 12"));
}

// The engine cannot be started, so the result names its path, and the destination must be left
// empty.
void DownloadRunnerTest::missingEngine()
{
    DownloadRequest r = request();
    r.enginePath = m_env.path("no/such/yt-dlp");
    const QString result = runDownload(r);
    QVERIFY2(result.startsWith("Could not start " + r.enginePath), qPrintable(result));
    QCOMPARE(treeEntries(destination()), QStringList());
}

// Given an info document, the runner hands the engine a file with it instead of the link.
void DownloadRunnerTest::infoDocument()
{
    FakeEngineSetup fake(scenario({write("a.mp4"), fileLine("a.mp4")}));
    DownloadRequest r = request();
    r.infoJSON = QByteArray(R"({"id":"a","requested_formats":[],"title":"A"})");
    QCOMPARE(runDownload(r), "SAVED:" + destination() + "/a.mp4");
    const QStringList args = fake.runs().value(0);
    // If the option were missing, indexOf would give -1 and value(0) the first argument, which
    // fails the name check below.
    const QString infoFile = args.value(args.indexOf("--load-info-json") + 1);
    QVERIFY2(infoFile.contains("tavrin-video-info-"), qPrintable(args.join(' ')));
    QVERIFY(!args.contains(r.source));
    QVERIFY(!QFileInfo::exists(infoFile)); // removed with the run
}

// The document is prepared before the engine is called, so a broken one ends the run without a
// call and without leftovers.
void DownloadRunnerTest::unreadableInfoDocument()
{
    FakeEngineSetup fake(scenario({write("a.mp4"), fileLine("a.mp4")}));
    DownloadRequest r = request();
    r.infoJSON = QByteArray("{\"id\": ");
    const QString result = runDownload(r);
    QVERIFY2(result.startsWith("Could not prepare video details: "), qPrintable(result));
    QVERIFY(fake.runs().isEmpty());
    QCOMPARE(treeEntries(destination()), QStringList());
}

// Both rows describe the second call, made without the browser's cookies. If that fails too, a
// fixed text replaces the engine's own error, because signing in is not possible with cookies that
// cannot be read.
void DownloadRunnerTest::publicRetryAfterUnreadableBrowserCookies_data()
{
    QTest::addColumn<QJsonObject>("secondRun");
    QTest::addColumn<QString>("result");
    QTest::newRow("public access works") << QJsonObject{{"steps", QJsonArray{write("a.mp4"), fileLine("a.mp4")}}}
                                         << "SAVED:{dest}/a.mp4";
    QTest::newRow("public access fails too")
        << QJsonObject{{"steps", QJsonArray{lines({"ERROR: Sign in to confirm your age"})}}, {"exit", 1}}
        << publicRetryFailedText;
}

// The first call fails as yt-dlp does when it cannot find the browser's cookie database; the
// runner then tries once more without a session.
void DownloadRunnerTest::publicRetryAfterUnreadableBrowserCookies()
{
    QFETCH(QJsonObject, secondRun);
    QFETCH(QString, result);
    QJsonObject first{{"if_call", 1}, {"exit", 1},
                      {"steps", QJsonArray{QJsonObject{{"stderr", QJsonArray{"Traceback (most recent call last):",
                                                                             "  File \"x\"", cookieTraceback}}}}}};
    // Ties the row's script to the second call, so a wrong order of calls cannot give the expected
    // result.
    secondRun.insert("if_call", 2);
    FakeEngineSetup fake({{"cases", QJsonArray{first, secondRun}}});
    DownloadRequest r = request();
    r.sessionArguments = {"--cookies-from-browser", "firefox"};
    r.infoJSON = QByteArray("{}");
    // Set so that the check for filesize_approx below means something: the second call must drop
    // this setting along with the info file.
    r.acceptsStreamEstimates = true;
    QCOMPARE(runDownload(r), QString(result).replace("{dest}", destination()));
    const QList<QStringList> runs = fake.runs();
    QCOMPARE(runs.size(), 2);
    QVERIFY(runs[0].contains("--cookies-from-browser"));
    QVERIFY(!runs[1].contains("--cookies-from-browser"));
    QVERIFY(!runs[1].contains("--load-info-json")); // the public run reads the link itself
    // The link is back as the last argument, since the info document came from the session that is
    // being given up.
    QCOMPARE(runs[1].last(), r.source);
    QVERIFY(!runs[1].join(' ').contains("filesize_approx"));
    for (const QString &entry : treeEntries(destination()))
        QVERIFY2(!entry.startsWith(".tavrin-transfer-"), qPrintable(entry));
}

// The retry is for YouTube links, in the long and the short form. If it fails, its own error is
// shown, except after a sign-in error: that first text says what the user can do and is kept.
void DownloadRunnerTest::playerClientRetry_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("firstError");
    QTest::addColumn<QJsonObject>("secondRun");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("result");

    const QJsonObject works{{"steps", QJsonArray{write("a.mp4"), fileLine("a.mp4")}}};
    const QJsonObject fails{{"steps", QJsonArray{lines({"ERROR: HTTP Error 403: Forbidden"})}}, {"exit", 1}};
    QTest::newRow("retry saves") << "https://www.youtube.com/watch?v=x" << "ERROR: nsig extraction failed" << works << 2
                                 << "SAVED:{dest}/a.mp4";
    QTest::newRow("retry fails") << "https://youtu.be/x" << "ERROR: nsig extraction failed" << fails << 2
                                 << "ERROR: HTTP Error 403: Forbidden";
    QTest::newRow("sign-in text kept") << "https://youtu.be/x" << "ERROR: Sign in to confirm you're not a bot" << fails
                                       << 2 << "ERROR: Sign in to confirm you're not a bot";
    // The second script would succeed, so a retry made by mistake would show both in the count and
    // in the result.
    QTest::newRow("other sites not retried") << "https://vimeo.com/1" << "ERROR: nsig extraction failed" << works << 1
                                             << "ERROR: nsig extraction failed";
}

// A request that allows the retry gets a second call with other player clients, and without the
// session.
void DownloadRunnerTest::playerClientRetry()
{
    QFETCH(QString, source);
    QFETCH(QString, firstError);
    QFETCH(QJsonObject, secondRun);
    QFETCH(int, runs);
    QFETCH(QString, result);
    secondRun.insert("if_call", 2);
    FakeEngineSetup fake({{"cases", QJsonArray{QJsonObject{{"if_call", 1}, {"exit", 1},
                                                           {"steps", QJsonArray{lines({firstError})}}},
                                               secondRun}}});
    DownloadRequest r = request(source);
    r.allowsPlayerClientRetry = true;
    r.sessionArguments = {"--cookies", m_env.path("transfer-1.txt")};
    r.format = "1080p MP4";
    QCOMPARE(runDownload(r), QString(result).replace("{dest}", destination()));
    const QList<QStringList> calls = fake.runs();
    QCOMPARE(calls.size(), runs);
    if (runs == 2) {
        // The extractor arguments take the first place, where the session arguments stood in the
        // first call.
        QCOMPARE(calls[1].mid(0, 2), QStringList({"--extractor-args", "youtube:player_client=android,web"}));
        QVERIFY(!calls[1].contains("--cookies"));
        // The retry also loosens the format: for 1080p only the height limit remains, as in
        // playerClientRetrySelector.
        QCOMPARE(calls[1][calls[1].indexOf("-f") + 1], QString("bv*[height<=1080]+ba/b[height<=1080]/b"));
    }
}

// An engine without --progress-delta prints as often as it likes, so the runner has to drop lines
// itself.
void DownloadRunnerTest::progressLinesThinnedForTheInstalledEngine()
{
    QStringList burst;
    for (int i = 1; i <= 20; ++i)
        burst << progress("downloading", i * 100);
    // Sent right after the last progress line, well within 0.3 seconds: neither the "finished"
    // line nor ordinary text may fall victim to the thinning.
    burst << progress("finished", 4000) << "[download] 100%";
    FakeEngineSetup fake(scenario({lines(burst, 0.05), write("a.mp4"), fileLine("a.mp4")}));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runDownload(request()), "SAVED:" + destination() + "/a.mp4");
    const qint64 elapsed = clock.elapsed();
    const QStringList seen = m_recorder.lines();
    // About a second of lines, one every 0.05 s: at most one per 0.3 s gets through.
    const qsizetype downloading = seen.filter("\"downloading\"").size();
    // The limit grows with the measured time, so a slow machine does not fail the test: 1200 ms
    // allow 1200 / 300 + 1 = 5 lines. At least two must arrive, or progress would seem to stand
    // still.
    QVERIFY2(downloading >= 2 && downloading <= elapsed / 300 + 1 && downloading < 20,
             qPrintable(QString("%1 lines in %2 ms").arg(downloading).arg(elapsed)));
    // The first line passes at once, without waiting for an interval to go by.
    QVERIFY(seen.contains(burst.first()));
    QVERIFY(seen.contains(progress("finished", 4000)));
    QVERIFY(seen.contains("[download] 100%"));
    QVERIFY(!fake.runs().value(0).contains("--progress-delta"));
}

// With both options offered by --help, the runner uses them and leaves progress lines and playlist
// positions to the engine.
void DownloadRunnerTest::newerEngineGetsItsOwnOptions()
{
    // Another path: capabilities are learnt per engine path.
    QTemporaryDir dir;
    const QString newer = dir.filePath("yt-dlp");
    QVERIFY(QFile::link(TestEnvironment::fakeYtDlp(), newer));
    // Ten lines without any delay: if the runner still thinned them, hardly more than the first
    // would arrive.
    QStringList burst;
    for (int i = 1; i <= 10; ++i)
        burst << progress("downloading", i * 100);
    FakeEngineSetup fake({{"help_add", QJsonArray{"--progress-delta SECONDS  Time between progress output",
                                                 "--no-quiet  Deactivate quiet mode"}},
                          {"steps", QJsonArray{lines(burst), write("a.mp4"), fileLine("a.mp4")}}});
    DownloadRequest r = request();
    r.enginePath = newer;
    r.includesPlaylist = true;
    QCOMPARE(runDownload(r), "SAVED:" + destination() + "/a.mp4");
    const QStringList args = fake.runs().value(0);
    QCOMPARE(args[args.indexOf("--progress-delta") + 1], QString("0.3"));
    QVERIFY(args.contains("--no-quiet"));
    // --no-quiet brings back yt-dlp's own position line, so the print template for it would show
    // each position twice.
    QVERIFY(!args.join('\n').contains("Downloading item %(playlist_autonumber)s"));
    QCOMPARE(m_recorder.lines().filter("\"downloading\"").size(), 10); // the engine thins them itself
}

// The run needs no window system. The asynchronous tests use threads of their own and do not
// depend on an event loop in the main thread.
QTEST_GUILESS_MAIN(DownloadRunnerTest)
#include "tst_download_runner.moc"
