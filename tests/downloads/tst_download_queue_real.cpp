// The whole download road through the model with the installed yt-dlp and ffmpeg against the loopback
// fixture server: a saved file with its history row, three runs side by side, pause, stop, stop-all and
// an unreachable link.
#include "FixtureServer.h"
#include "MediaGenerator.h"
#include "ProcessTable.h"
#include "QueueTestSupport.h"

#include <QDirIterator>
#include <QTcpServer>

#include <fstream>

using namespace tavrin::test;

namespace {

const QString Best = QStringLiteral("Best Original Quality (MKV/WebM)");

// Every file under the folder, hidden ones included, with its size.
QMap<QString, qint64> folderFiles(const QString &folder)
{
    QMap<QString, qint64> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), QFileInfo(path).size());
    }
    return files;
}

} // namespace

class DownloadQueueRealTest : public QueueModelTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linkBecomesSavedFileAndHistoryRow();
    void threeLinksRunSideBySide();
    void pauseStopsTheProcessGroupWhileTheClockRuns();
    void stopKillsTheRunAndStartsTheNext();
    void stopAllEndsEveryRun();
    void unreachableLinkEndsInAnIssue();
    void playlistTracksRunSideBySide_data();
    void playlistTracksRunSideBySide();
    void failedTrackIsRetried();
    void playlistFolderAtLimitOne_data();
    void playlistFolderAtLimitOne();

private:
    // The fixture's 360p HLS video at `bytes` per 50 ms, saved under `name`.
    QString pacedLink(int bytes, const QString &name) const
    {
        return m_server.url(QStringLiteral("/paced/%1/50/%2.m3u8").arg(bytes).arg(name));
    }

    FixtureServer m_server;
};

void DownloadQueueRealTest::initTestCase()
{
    QVERIFY2(!TestEnvironment::realYtDlp().isEmpty(), "yt-dlp is not installed");
    QVERIFY2(!TestEnvironment::ffmpeg().isEmpty(), "ffmpeg is not installed");
    const std::string media = MediaGenerator::ensure().toStdString();
    QVERIFY(!media.empty());
    // The 360p HLS video at a chosen pace: /paced/<bytes>/<milliseconds>/<name>.m3u8 and its segments.
    // yt-dlp names the saved file after the playlist's name, so each name is a file of its own.
    m_server.handle("GET", R"(/paced/(\d+)/(\d+)/([a-z0-9-]+\.(m3u8|ts)))", [this, media](const httplib::Request &request,
                                                                                         httplib::Response &response) {
        const size_t chunk = std::stoul(request.matches[1]);
        const auto interval = std::chrono::milliseconds(std::stoi(request.matches[2]));
        const std::string name = request.matches[3];
        const std::string file = request.matches[4] == "m3u8" ? std::string("index.m3u8") : name;
        std::ifstream in(media + "/hls/360p/" + file, std::ios::binary);
        if (!in) {
            response.status = 404;
            return;
        }
        const_cast<httplib::Request &>(request).ranges.clear();
        auto data = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        response.set_content_provider(data->size(), "application/octet-stream",
                                      [this, data, chunk, interval](size_t offset, size_t, httplib::DataSink &sink) {
                                          const size_t n = std::min(chunk, data->size() - offset);
                                          return sink.write(data->data() + offset, n)
                                              && m_server.sleepUnlessStopping(interval);
                                      });
    });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void DownloadQueueRealTest::init()
{
    setUpModel(TestEnvironment::realYtDlp());
}

void DownloadQueueRealTest::cleanup()
{
    tearDownModel(20000);
}

void DownloadQueueRealTest::linkBecomesSavedFileAndHistoryRow()
{
    const QString link = pacedLink(1 << 20, "single");
    QCOMPARE(m_model->enqueue(link, Best), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->running(), 60000);
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
    const QString saved = m_model->savedFile().toLocalFile();
    QCOMPARE(QFileInfo(saved).dir(), QDir(folder()));
    QCOMPARE(folderFiles(folder()).keys(), QStringList(QFileInfo(saved).fileName())); // nothing left behind
    QVERIFY(QFileInfo(saved).size() > 10000);
    QCOMPARE(m_model->status(), "Saved " + QFileInfo(saved).fileName());
    QCOMPARE(m_model->history().size(), 1);
    QCOMPARE(m_model->history().first().path, saved);
    QCOMPARE(m_model->history().first().sourceURL, std::optional(link));
    QCOMPARE(m_model->history().first().fileBytes, std::optional(QFileInfo(saved).size()));
    // The output moved the phase on from "Connecting…" (the last stream's end counts as post-processing).
    QVERIFY2(QStringList({"Downloading media…", "Merging / preparing the saved file…"}).contains(m_model->transferLabel()),
             qPrintable(m_model->transferLabel()));
    QVERIFY(m_model->overallProgress().finished);
}

void DownloadQueueRealTest::threeLinksRunSideBySide()
{
    m_model->setMaxConcurrent(3);
    qsizetype most = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { most = std::max(most, processesMentioning(folder()).size()); });
    watch.start(50);
    QCOMPARE(m_model->enqueueLinks(pacedLink(4096, "one") + '\n' + pacedLink(4096, "two") + '\n' + pacedLink(4096, "three"), Best, false),
             std::nullopt);
    QCOMPARE(m_model->workers().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0, 90000);
    QVERIFY2(most >= 3, qPrintable(QString::number(most)));
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join("\n")));
    QCOMPARE(m_model->history().size(), 3);
    QSet<QString> sources;
    for (const DownloadHistoryItem &row : m_model->history()) {
        sources.insert(*row.sourceURL);
        QVERIFY(QFileInfo(row.path).isFile());
    }
    QCOMPARE(sources.size(), 3);
}

void DownloadQueueRealTest::pauseStopsTheProcessGroupWhileTheClockRuns()
{
    QCOMPARE(m_model->enqueueLinks(pacedLink(1024, "paused"), Best, false), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->overallProgress().receivedBytes() > 0, 30000);
    const QList<pid_t> engine = processesMentioning(folder());
    QVERIFY(!engine.isEmpty());
    const pid_t group = getpgid(engine.first());

    m_model->togglePause();
    const QList<pid_t> members = liveGroupMembers(group);
    QVERIFY(!members.isEmpty());
    for (pid_t pid : members)
        QTRY_COMPARE(processState(pid), 'T');
    QTest::qWait(300);
    const QMap<QString, qint64> held = folderFiles(folder());
    const int elapsed = m_model->elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->elapsed() >= elapsed + 2, 4000);
    QCOMPARE(folderFiles(folder()), held);

    m_model->togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->running(), 60000);
    QVERIFY2(m_model->status().startsWith("Saved "), qPrintable(m_model->status()));
    QCOMPARE(m_model->history().size(), 1);
}

void DownloadQueueRealTest::stopKillsTheRunAndStartsTheNext()
{
    const QString next = pacedLink(1 << 20, "next");
    QCOMPARE(m_model->enqueueLinks(pacedLink(512, "stopped") + '\n' + next, Best, false), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->overallProgress().receivedBytes() > 0, 30000);
    const pid_t group = getpgid(processesMentioning(folder()).first());
    m_model->cancelDownload();
    QTRY_VERIFY(liveGroupMembers(group).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_model->status().startsWith("Saved "), 60000);
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
    QCOMPARE(m_model->history().size(), 1);
    QCOMPARE(m_model->history().first().sourceURL, std::optional(next));
    QCOMPARE(folderFiles(folder()).size(), 1); // the stopped run left nothing
}

void DownloadQueueRealTest::stopAllEndsEveryRun()
{
    m_model->setMaxConcurrent(3);
    QCOMPARE(m_model->enqueueLinks(pacedLink(256, "a") + '\n' + pacedLink(256, "b") + '\n' + pacedLink(256, "c") + '\n' + pacedLink(256, "d"),
                                   Best, false),
             std::nullopt);
    QCOMPARE(m_model->queue().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(processesMentioning(folder()).size() >= 3, 30000);
    const QList<VideoDownloaderModel *> workers = m_model->workers();
    m_model->cancelAll();
    QVERIFY(m_model->queue().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0, 20000);
    QTRY_VERIFY(processesMentioning(folder()).isEmpty());
    QCOMPARE(m_model->status(), QString("Download cancelled."));
    QVERIFY(m_model->issues().isEmpty());
    QVERIFY(m_model->history().isEmpty());
    QCOMPARE(folderFiles(folder()).size(), 0);
    QCOMPARE(workers.size(), 2);
    QTRY_VERIFY(m_model->workers().isEmpty());
}

void DownloadQueueRealTest::unreachableLinkEndsInAnIssue()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QCOMPARE(m_model->enqueue(QStringLiteral("http://127.0.0.1:%1/gone.m3u8").arg(port), Best), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->running(), 60000);
    QCOMPARE(m_model->status(), QString("Download failed."));
    QCOMPARE(m_model->issues().size(), 1);
    const VideoDownloadIssue issue = m_model->issues().first();
    QCOMPARE(issue.title, QString("Download Failed"));
    QVERIFY2(issue.message.startsWith("127.0.0.1\n\nERROR: "), qPrintable(issue.message));
    QVERIFY2(issue.message.contains("Connection refused"), qPrintable(issue.message));
    QVERIFY(m_model->history().isEmpty());
}

QTEST_MAIN(DownloadQueueRealTest)
#include "tst_download_queue_real.moc"

void DownloadQueueRealTest::playlistTracksRunSideBySide_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("page") << "/playlist?videos=3&chunk=2048";
    QTest::newRow("feed") << "/playlist?videos=3&chunk=2048&feed=1";
}

void DownloadQueueRealTest::playlistTracksRunSideBySide()
{
    QFETCH(QString, path);
    m_model->setMaxConcurrent(3);
    int most = 0;
    QList<VideoPlaylistStatus> order[4];
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        most = std::max(most, int(std::count_if(m_model->workers().begin(), m_model->workers().end(),
                                                [](const VideoDownloaderModel *worker) { return worker->running(); })));
        for (const VideoPlaylistTrack &track : m_model->playlistProgress().tracks) {
            if (track.index >= 1 && track.index <= 3 && (order[track.index].isEmpty() || order[track.index].last() != track.status))
                order[track.index].append(track.status);
        }
    });
    watch.start(20);
    QCOMPARE(m_model->enqueueLinks(m_server.url(path), Best, false), std::nullopt);
    QVERIFY(m_model->preparingPlaylist());
    QTRY_VERIFY_WITH_TIMEOUT(m_model->coordinatesPlaylist(), 30000);
    QCOMPARE(m_model->playlistProgress().tracks.size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0, 120000);
    watch.stop();
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
    QCOMPARE(m_model->status(), QString("Playlist complete."));
    QCOMPARE(most, 3);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(order[i].first(), VideoPlaylistStatus::remaining);
        QCOMPARE(order[i].last(), VideoPlaylistStatus::completed);
        QVERIFY(!order[i].contains(VideoPlaylistStatus::failed));
    }
    QCOMPARE(m_model->history().size(), 3);
    for (const DownloadHistoryItem &row : m_model->history())
        QVERIFY(QFileInfo(row.path).isFile());
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 3);
}

void DownloadQueueRealTest::failedTrackIsRetried()
{
    m_server.setGateOpen(false);
    m_model->setMaxConcurrent(2);
    QCOMPARE(m_model->enqueueLinks(m_server.url("/playlist?videos=3&chunk=65536&gated=2"), Best, false), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0 && m_model->queue().isEmpty(), 120000);
    QCOMPARE(m_model->status(), QString("Playlist finished with failed items."));
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
    QCOMPARE(m_model->playlistProgress().tracks.value(1).status, VideoPlaylistStatus::failed);
    QCOMPARE(m_model->history().size(), 2);

    m_server.setGateOpen(true);
    m_model->retryPlaylistTrack(2);
    m_model->retryPlaylistTrack(2); // already queued
    QCOMPARE(m_model->queue().size() + int(m_model->coordinatesPlaylist()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0 && m_model->queue().isEmpty(), 120000);
    m_server.setGateOpen(false);
    QCOMPARE(m_model->status(), QString("Playlist complete."));
    for (const VideoPlaylistTrack &track : m_model->playlistProgress().tracks)
        QCOMPARE(track.status, VideoPlaylistStatus::completed);
    QCOMPARE(m_model->history().size(), 3);
    QVERIFY(m_model->issues().isEmpty());
}

void DownloadQueueRealTest::playlistFolderAtLimitOne_data()
{
    QTest::addColumn<bool>("playlistFolder");
    QTest::addColumn<QString>("subfolder");
    QTest::newRow("whole run, no details") << false << "";
    QTest::newRow("tracks in the title folder") << true << "Fixture playlist";
}

void DownloadQueueRealTest::playlistFolderAtLimitOne()
{
    QFETCH(bool, playlistFolder);
    QFETCH(QString, subfolder);
    m_model->setMaxConcurrent(1);
    m_model->setSaveInPlaylistFolder(playlistFolder);
    QCOMPARE(m_model->enqueueLinks(m_server.url("/playlist?videos=2&chunk=65536"), Best, false), std::nullopt);
    QCOMPARE(m_model->preparingPlaylist(), playlistFolder);
    QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0 && m_model->queue().isEmpty(), 120000);
    QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
    QCOMPARE(m_model->history().size(), 2);
    for (const DownloadHistoryItem &row : m_model->history())
        QCOMPARE(QFileInfo(row.path).absolutePath(), subfolder.isEmpty() ? folder() : folder() + '/' + subfolder);
    if (playlistFolder)
        QCOMPARE(m_model->status(), QString("Playlist complete."));
}
