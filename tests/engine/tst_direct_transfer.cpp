// Direct media links fetched without yt-dlp, against the loopback fixture server: progress lines, refused
// and broken answers, pause, cancel and the idle limit, and the names files are saved under.
#include "DirectVideoTransfer.h"
#include "DownloadRunner.h"
#include "EngineRunHarness.h"
#include "FileCommit.h"
#include "FileSizeLimit.h"
#include "FixtureServer.h"
#include "MediaGenerator.h"
#include "TestEnvironment.h"
#include "VideoDownloadCancellation.h"

#include <QJsonObject>
#include <QtTest>

#include <future>

using namespace enginetest;
using namespace std::chrono_literals;
using namespace tavrin::test;

namespace {

// A file that cannot be opened comes back as empty bytes, so a comparison with m_clip, which is
// over 10000 bytes, fails instead of passing by accident.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Picks the progress lines of direct transfers and parses the JSON after the prefix. The 30 passed
// to mid() is the length of that prefix, 16 characters up to the colon plus twice 7 for "direct|",
// so the two must change together.
QList<QJsonObject> progressRecords(const QStringList &lines)
{
    QList<QJsonObject> records;
    for (const QString &line : lines)
        if (line.startsWith("ZELTRA_PROGRESS:direct|direct|"))
            records.append(QJsonDocument::fromJson(line.mid(30).toUtf8()).object());
    return records;
}

// Adds up the staging files, whose names start with a dot; without QDir::Hidden they would not be
// listed. The sum is 0 before staging starts and again once the file has its final name.
qint64 stagedBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList({".*.partial-*"}, QDir::Files | QDir::Hidden))
        total += info.size();
    return total;
}

} // namespace

// One server serves the whole run, while init() resets the folder, the recorded lines and the
// request log before each test and each table row. Tests that pause or cancel call start(), act
// through the handle and then collect the result with get(); run() is the blocking form.
class DirectTransferTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void savesTheFileWithProgress();
    void refusedAnswers_data();
    void refusedAnswers();
    void chunkedReplyHasNoTotal();
    void brokenReplies_data();
    void brokenReplies();
    void pauseHoldsAndResumeFinishes();
    void cancelWhilePaused();
    void attachedWhilePausedStartsPaused();
    void idleLimitIgnoresPauses();
    void sameLinkReplacesOtherLinkGetsANumber();
    void longestNamesCanBeStaged_data();
    void longestNamesCanBeStaged();
    void linksThatGoThroughTheEngine_data();
    void linksThatGoThroughTheEngine();
    void progressReportsAreThrottled();
    void fullDiskGivesTheSystemsReason();

private:
    QString folder() const { return m_env.path("Downloads"); }
    // With a null handle the caller has no means to pause or cancel the transfer.
    QString run(const QString &path, const std::shared_ptr<VideoDownloadCancellation> &handle = nullptr,
                std::chrono::milliseconds idle = 30s);
    std::future<QString> start(const QString &path, const std::shared_ptr<VideoDownloadCancellation> &handle,
                               std::chrono::milliseconds idle = 30s);

    TestEnvironment m_env;
    FixtureServer m_server;
    LineRecorder m_lines;
    // The bytes a finished download must have, read once in initTestCase().
    QByteArray m_clip;
};

void DirectTransferTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    // Captured by value in the handlers below, since they run long after this function has
    // returned.
    const std::string clipPath = (QDir(MediaGenerator::ensure()).filePath(FixtureMedia::clip)).toStdString();
    // Serves the clip under whatever name the link ends in, which the long name tests need.
    m_server.handle("GET", R"(/named/(.+))", [clipPath](const httplib::Request &, httplib::Response &response) {
        std::ifstream in(clipPath, std::ios::binary);
        response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "video/mp4");
    });
    m_server.handle("GET", "/chunked/clip.mp4", [clipPath](const httplib::Request &, httplib::Response &response) {
        // The provider is called after this handler has returned, so the shared pointer it
        // captures keeps the file open. Pieces of up to 4096 bytes go out with no length
        // announced, and an empty read ends the reply.
        auto file = std::make_shared<std::ifstream>(clipPath, std::ios::binary);
        response.set_chunked_content_provider("video/mp4", [file](size_t, httplib::DataSink &sink) {
            char buffer[4096];
            file->read(buffer, sizeof buffer);
            if (file->gcount() > 0)
                sink.write(buffer, size_t(file->gcount()));
            else
                sink.done();
            return true;
        });
    });
    m_server.handle("GET", "/truncated/clip.mp4", [](const httplib::Request &, httplib::Response &response) {
        // The reply promises 100000 bytes, sends 50000 on the first call and returns false on the
        // next one, which makes httplib drop the connection halfway.
        response.set_content_provider(100000, "video/mp4", [](size_t offset, size_t, httplib::DataSink &sink) {
            static const std::string half(50000, 'x');
            return offset == 0 && sink.write(half.data(), half.size());
        });
    });
    m_server.handle("GET", "/empty/clip.mp4", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("", "video/mp4");
    });
    m_server.handle("GET", "/redirect/clip.mp4", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/status/403");
    });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_clip = readAll(QDir(m_server.mediaFolder()).filePath(FixtureMedia::clip));
    QVERIFY(m_clip.size() > 10000);
}

void DirectTransferTest::init()
{
    // A clip.mp4 left by an earlier test would change the names and folder listings that later
    // ones compare.
    QDir(folder()).removeRecursively();
    m_lines.clear();
    m_server.clearRequests();
}

// The lambda copies path, handle and idle, so the caller's temporaries may go away. The future of
// std::async waits for its thread when destroyed, so a test that returns early at a failed check
// does not leave a transfer writing into m_lines.
std::future<QString> DirectTransferTest::start(const QString &path,
                                               const std::shared_ptr<VideoDownloadCancellation> &handle,
                                               std::chrono::milliseconds idle)
{
    // The transfer runs on a thread of its own with its own event loop, as in the program.
    return std::async(std::launch::async, [=, this] {
        QDir().mkpath(folder());
        // This is the wanted target; the saved file may get a number when that name is occupied.
        DirectVideoTransfer transfer(folder() + "/" + directTransferFileName(QUrl(m_server.url(path))),
                                     m_lines.callback(), handle);
        return transfer.run(QUrl(m_server.url(path)), idle);
    });
}

QString DirectTransferTest::run(const QString &path, const std::shared_ptr<VideoDownloadCancellation> &handle,
                                std::chrono::milliseconds idle)
{
    return start(path, handle, idle).get();
}

void DirectTransferTest::savesTheFileWithProgress()
{
    // Through the runner: the engine path leads nowhere, so only the direct path can succeed.
    DownloadRequest request;
    request.enginePath = m_env.path("no-engine");
    request.source = m_server.url(FixturePath::mp4);
    request.format = "1080p MP4";
    request.folder = folder();
    request.onLine = m_lines.callback();
    request.cancellation = std::make_shared<VideoDownloadCancellation>();
    // The request is captured by reference, which holds because get() waits for the thread within
    // the same statement.
    const QString result = std::async(std::launch::async, [&] { return runDownload(request); }).get();
    QCOMPARE(result, "SAVED:" + folder() + "/clip.mp4");
    QCOMPARE(readAll(folder() + "/clip.mp4"), m_clip);
    // Hidden entries are listed too, so this also shows that the staging file is gone and that the
    // origin link was stored without a side file.
    QCOMPARE(treeEntries(folder()), QStringList{"clip.mp4"});
    QCOMPARE(originLink(folder() + "/clip.mp4"), std::optional(m_server.url(FixturePath::mp4)));

    const QList<QJsonObject> records = progressRecords(m_lines.lines());
    QVERIFY(!records.isEmpty());
    const QJsonObject last = records.last();
    QCOMPARE(last.value("downloaded_bytes").toInteger(), m_clip.size());
    QCOMPARE(last.value("total_bytes").toInteger(), m_clip.size());
    QCOMPARE(last.value("eta").toDouble(), 0.0);
    QCOMPARE(last.value("filename").toString(), QString("clip.mp4"));
    QCOMPARE(last.value("status").toString(), QString("downloading"));
    QVERIFY(last.value("speed").isDouble());
}

void DirectTransferTest::refusedAnswers_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("404") << FixturePath::notFound;
    QTest::newRow("redirect to 403") << "/redirect/clip.mp4";
    QTest::newRow("503") << "/status/503";
}

void DirectTransferTest::refusedAnswers()
{
    QFETCH(QString, path);
    // The body of an error answer must not end up as a file or as progress, and a status reached
    // through a redirect reads the same as a direct one.
    QCOMPARE(run(path), QString("The video server refused the download."));
    QCOMPARE(treeEntries(folder()), QStringList());
    QVERIFY(progressRecords(m_lines.lines()).isEmpty());
}

void DirectTransferTest::chunkedReplyHasNoTotal()
{
    QCOMPARE(run("/chunked/clip.mp4"), "SAVED:" + folder() + "/clip.mp4");
    QCOMPARE(readAll(folder() + "/clip.mp4"), m_clip);
    const QList<QJsonObject> records = progressRecords(m_lines.lines());
    QVERIFY(!records.isEmpty());
    // No length was announced, so neither a total nor a remaining time may be made up.
    for (const QJsonObject &record : records) {
        QVERIFY(!record.contains("total_bytes"));
        QVERIFY(!record.contains("eta"));
    }
}

void DirectTransferTest::brokenReplies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result"); // empty: any error text other than success
    QTest::newRow("cut short") << "/truncated/clip.mp4" << "";
    QTest::newRow("empty body") << "/empty/clip.mp4" << "Download failed.";
    // The empty path selects the branch that connects to a loopback port where no server is
    // expected.
    QTest::newRow("nobody listening") << "" << "";
}

void DirectTransferTest::brokenReplies()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QString text;
    if (path.isEmpty()) {
        QDir().mkpath(folder());
        DirectVideoTransfer transfer(folder() + "/clip.mp4", m_lines.callback(), nullptr);
        text = transfer.run(QUrl("http://127.0.0.1:1/clip.mp4"));
    } else {
        text = run(path);
    }
    QVERIFY2(!text.startsWith("SAVED:") && !text.isEmpty(), qPrintable(text));
    if (!result.isEmpty())
        QCOMPARE(text, result);
    QCOMPARE(treeEntries(folder()), QStringList()); // no partial file, no half-written file
}

void DirectTransferTest::pauseHoldsAndResumeFinishes()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    // Small chunks stretch the transfer so that the pause lands in the middle: more than 10000
    // bytes at 1024 every 20 ms need at least ten chunks, about 200 ms.
    auto running = start("/slow/media/clip.mp4?chunk=1024&interval_ms=20", handle);
    QVERIFY(m_lines.waitForPrefix("ZELTRA_PROGRESS:"));
    handle->setPaused(true);
    // Data already on its way may still be written after setPaused(), so it gets 100 ms to settle
    // before the snapshot.
    QThread::msleep(100);
    const qint64 staged = stagedBytes(folder());
    const qsizetype reports = m_lines.lines().size();
    // Unpaused, 700 ms would have room for some 35 more chunks, so an unchanged size and line
    // count show that the pause holds.
    QThread::msleep(700);
    QCOMPARE(stagedBytes(folder()), staged);
    QCOMPARE(m_lines.lines().size(), reports);
    QVERIFY(staged < m_clip.size());
    handle->setPaused(false);
    QCOMPARE(running.get(), "SAVED:" + folder() + "/clip.mp4");
    QCOMPARE(readAll(folder() + "/clip.mp4"), m_clip);
}

void DirectTransferTest::cancelWhilePaused()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    // At 256 bytes a chunk the clip takes 40 chunks or more, about 0.8 s, which leaves time to
    // pause it before it is done.
    auto running = start("/slow/media/clip.mp4?chunk=256&interval_ms=20", handle);
    QVERIFY(m_lines.waitForPrefix("ZELTRA_PROGRESS:"));
    handle->setPaused(true);
    QThread::msleep(200);
    handle->cancel();
    // The handle is still paused here, so cancel() has to end a held transfer without a resume.
    QCOMPARE(running.get(), QString("Download cancelled."));
    QCOMPARE(treeEntries(folder()), QStringList());
}

void DirectTransferTest::attachedWhilePausedStartsPaused()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    // Paused before the transfer object exists, which therefore has to read the handle's present
    // state: the change itself came too early to be noticed.
    handle->setPaused(true);
    auto running = start(FixturePath::mp4, handle);
    QThread::msleep(500);
    QVERIFY(!QFileInfo::exists(folder() + "/clip.mp4"));
    QCOMPARE(stagedBytes(folder()), 0);
    handle->setPaused(false);
    QCOMPARE(running.get(), "SAVED:" + folder() + "/clip.mp4");
}

void DirectTransferTest::idleLimitIgnoresPauses()
{
    // Headers and a few bytes, then silence: the limit ends it, and nothing is left behind.
    QCOMPARE(run("/stall?after=2000&seconds=30", nullptr, 400ms), QString("The request timed out."));
    QCOMPARE(treeEntries(folder()), QStringList());

    // A pause three times longer than the limit does not count as silence.
    auto handle = std::make_shared<VideoDownloadCancellation>();
    // Chunks come 20 ms apart, far below the 400 ms limit, so the pause is the one long silence.
    auto running = start("/slow/media/clip.mp4?chunk=2048&interval_ms=20", handle, 400ms);
    QVERIFY(m_lines.waitForPrefix("ZELTRA_PROGRESS:"));
    handle->setPaused(true);
    QThread::msleep(1200);
    handle->setPaused(false);
    QCOMPARE(running.get(), "SAVED:" + folder() + "/clip.mp4");
}

void DirectTransferTest::sameLinkReplacesOtherLinkGetsANumber()
{
    QCOMPARE(run(FixturePath::mp4), "SAVED:" + folder() + "/clip.mp4");
    QCOMPARE(run(FixturePath::mp4), "SAVED:" + folder() + "/clip.mp4"); // the same link again replaces
    // The recorded origin decides this, not the content: both links deliver the same bytes, yet
    // the second one gets a number.
    QCOMPARE(run("/chunked/clip.mp4"), "SAVED:" + folder() + "/clip (2).mp4");
    QCOMPARE(run("/slow/media/clip.mp4?chunk=65536"), "SAVED:" + folder() + "/clip (3).mp4");
    // The link finds its own earlier file behind clip.mp4, which has another origin, and replaces
    // that one instead of taking a fourth name.
    QCOMPARE(run("/chunked/clip.mp4"), "SAVED:" + folder() + "/clip (2).mp4");
    QCOMPARE(treeEntries(folder()), QStringList({"clip (2).mp4", "clip (3).mp4", "clip.mp4"}));

    // A file the user put there (no origin) is never overwritten either.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    QFile mine(folder() + "/clip.mp4");
    QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
    mine.close();
    QCOMPARE(run(FixturePath::mp4), "SAVED:" + folder() + "/clip (2).mp4");
    QCOMPARE(readAll(folder() + "/clip.mp4"), QByteArray("mine"));
}

// Any name that fits the file system can be saved: the hidden staging name beside it never grows past
// the limit.
void DirectTransferTest::longestNamesCanBeStaged_data()
{
    QTest::addColumn<QString>("name");
    // 251 + 4 bytes fill the 255-byte limit, so a staging name that kept the whole name and added
    // its dot and suffix would not fit.
    QTest::newRow("255 bytes") << QString(251, u'a') + ".mp4";
    QTest::newRow("210 bytes") << QString(206, u'b') + ".mp4";
    // These are 129 characters but 2 × 125 + 4 = 254 bytes. The limit counts UTF-8 bytes, so a
    // length taken in characters would mislead.
    QTest::newRow("multi-byte, 254 bytes") << QString(125, QChar(0x00E9)) + ".mp4"; // é is two bytes
    // 62 × 4 + 4 = 252 bytes. In a QString each of these characters is a surrogate pair, so
    // shortening by single units could cut one in half.
    QTest::newRow("four-byte characters") << QString::fromUcs4(std::u32string(62, U'\U0001F600').c_str()) + ".mp4";
}

void DirectTransferTest::longestNamesCanBeStaged()
{
    QFETCH(QString, name);
    QVERIFY(name.toUtf8().size() <= 255);
    // Percent encoding yields plain ASCII, so fromLatin1 loses nothing.
    const QString path = "/named/" + QString::fromLatin1(QUrl::toPercentEncoding(name));
    QCOMPARE(run(path), "SAVED:" + folder() + "/" + name);
    QCOMPARE(readAll(folder() + "/" + name), m_clip);
    QCOMPARE(treeEntries(folder()), QStringList{name});
}

void DirectTransferTest::linksThatGoThroughTheEngine_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("clip");
    QTest::addColumn<bool>("session");
    // Something different rules out the direct path each time: a range to cut, an audio preset,
    // session arguments, the extension, a line break in the link.
    QTest::newRow("clip") << "/media/CLIP.MP4" << "720p MP4" << true << false;
    QTest::newRow("audio preset") << "/media/clip.mp4" << "MP3 Audio" << false << false;
    QTest::newRow("site session") << "/media/clip.mp4" << "720p MP4" << false << true;
    QTest::newRow("not a media path") << "/media/clip.mkv" << "720p MP4" << false << false;
    QTest::newRow("newline in the link") << "/media/clip.mp4\n" << "720p MP4" << false << false;
}

void DirectTransferTest::linksThatGoThroughTheEngine()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(bool, clip);
    QFETCH(bool, session);
    DownloadRequest request;
    request.enginePath = m_env.path("no-engine");
    request.source = m_server.url(source);
    request.format = format;
    request.folder = folder();
    if (clip)
        request.clip = VideoClipRange{0, 1};
    if (session)
        request.sessionArguments = {"--cookies-from-browser", "firefox"};
    const QString result = runDownload(request);
    // With no engine at that path, this message shows that the engine was chosen, and the request
    // count of 0 that the server was not contacted first. trimmed() drops the line break of the
    // last row, which could not be part of a request path.
    QVERIFY2(result.startsWith("Could not start " + request.enginePath), qPrintable(result));
    QCOMPARE(m_server.requestCount(source.trimmed()), 0);
}

void DirectTransferTest::progressReportsAreThrottled()
{
    QStringList lines;
    // Because of that moment the first interval is slightly under 0.5 s and the speed slightly
    // over 2000, hence the tolerance of 10 below.
    const auto t0 = DirectVideoTransfer::Clock::now(); // a moment before the transfer's own start
    // didWriteData() is fed by hand with chosen times, so nothing is downloaded and the folder /d
    // need not exist.
    DirectVideoTransfer transfer("/d/clip.mp4", [&](const QString &line) { lines << line; }, nullptr);
    transfer.didWriteData(1000, 10000, t0 + 500ms); // the first report is always made
    transfer.didWriteData(2000, 10000, t0 + 600ms); // 0.1 s later: skipped
    // The skipped report leaves the baseline alone: 3000 - 1000 = 2000 bytes over 750 - 500 = 250
    // ms, which is 8000 bytes per second.
    transfer.didWriteData(3000, 10000, t0 + 750ms); // 0.25 s after the first
    transfer.didWriteData(10000, 10000, t0 + 760ms); // completes the file: always reported
    const QList<QJsonObject> records = progressRecords(lines);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].value("downloaded_bytes").toInteger(), 1000);
    const double first = records[0].value("speed").toDouble();
    QVERIFY2(qAbs(first - 2000.0) < 10, qPrintable(QString::number(first))); // 1000 bytes in about 0.5 s
    // 9000 bytes remain, about 4.5 s at 2000 bytes per second.
    QCOMPARE(records[0].value("eta").toDouble(), 9000 / first);
    QCOMPARE(records[1].value("downloaded_bytes").toInteger(), 3000);
    // The new rate weighs 0.65 and the previous one 0.35: 5200 + 700 = 5900 bytes per second, so
    // the remaining 7000 bytes take about 1.2 s.
    const double second = 8000.0 * 0.65 + first * 0.35; // 2000 bytes in 0.25 s, smoothed
    QCOMPARE(records[1].value("speed").toDouble(), second);
    QCOMPARE(records[1].value("eta").toDouble(), 7000 / second);
    QCOMPARE(records[2].value("downloaded_bytes").toInteger(), 10000);
    QCOMPARE(records[2].value("eta").toDouble(), 0.0);

    lines.clear();
    DirectVideoTransfer unknown("/d/clip.mp4", [&](const QString &line) { lines << line; }, nullptr);
    // Qt reports an unknown size as a total of -1, so the total and the estimate are left out.
    unknown.didWriteData(10, -1, DirectVideoTransfer::Clock::now());
    const QJsonObject record = progressRecords(lines).value(0);
    QVERIFY(!record.contains("total_bytes"));
    QVERIFY(!record.contains("eta"));
    QCOMPARE(record.value("filename").toString(), QString("clip.mp4"));
}

// A disk that fills up in the middle of a transfer: the user reads the system's reason, and the partial
// file goes.
void DirectTransferTest::fullDiskGivesTheSystemsReason()
{
    // The clip has to be larger than the limit of 4000 set below, or no write would fail.
    QVERIFY(m_clip.size() > 4096);
    QVERIFY(QDir().mkpath(folder()));
    QString result;
    {
        // The inner scope ends the limit's lifetime before the checks run.
        FileSizeLimit limit(4000);
        result = run(FixturePath::mp4);
    }
    // EFBIG is the error of a write past a file size limit and plays the part of the full disk.
    // The expected text comes from strerror() itself, so it does not depend on the system's
    // wording.
    QCOMPARE(result, QString::fromLocal8Bit(strerror(EFBIG)));
    QCOMPARE(treeEntries(folder()), QStringList());
}

// Qt's event loops need an application object, and this main creates one without a GUI.
QTEST_GUILESS_MAIN(DirectTransferTest)
#include "tst_direct_transfer.moc"
