// The download model and the cloud account against the fake account service: the item handed over for
// each saved file, the status report and the commands of its reply.
#include "AccountTestSupport.h"
#include "BuildInfo.h"
#include "FakeEngineScenario.h"
#include "FixtureServer.h"
#include "QueueTestSupport.h"

#include <QRegularExpression>

using namespace tavrin::test;

namespace {

const QString Video = QStringLiteral("1080p MP4");

QJsonObject lines(const QStringList &text)
{
    return {{"stdout", QJsonArray::fromStringList(text)}};
}

int runningModels(const VideoDownloaderModel &model)
{
    return int(model.running())
        + int(std::count_if(model.workers().begin(), model.workers().end(),
                            [](const VideoDownloaderModel *worker) { return worker->running(); }));
}

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class DownloadRemoteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_account.setUp());
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }
    void init()
    {
        m_account.reset();
        m_downloads = std::make_unique<QTemporaryDir>(m_home.filePath("dl-XXXXXX"));
    }
    void cleanup()
    {
        if (m_model) {
            m_model->cancelAll();
            QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0, 20000);
        }
        m_model.reset();
        m_cloud.reset();
    }

    void handedOverTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("originalTitle");
        QTest::addColumn<QString>("expected");
        const QString flag = QStringLiteral("🇫🇷"); // two regional indicators, 8 bytes
        QTest::newRow("300 ASCII") << repeated("a", 300) << QString() << repeated("a", 240);
        QTest::newRow("100 emoji") << repeated("😀", 100) << QString() << repeated("😀", 60);
        QTest::newRow("flags stay whole") << "a" + repeated(flag, 40) << QString() << "a" + repeated(flag, 29);
        QTest::newRow("metadata title first") << "Typed" << "From the site" << "From the site";
        QTest::newRow("bare link: file name") << "https://video.example/watch?v=1" << QString() << "My Clip.part1";
        QTest::newRow("host: file name") << "video.example" << QString() << "My Clip.part1";
    }
    void handedOverTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, originalTitle);
        QFETCH(QString, expected);
        startSignedIn();
        VideoDownloadJob job = signedInJob();
        job.title = title;
        if (!originalTitle.isEmpty())
            job.originalTitle = originalTitle;
        const QString path = savedFile("My Clip.part1.mp4", 1234);
        m_model->recordSavedFile(path, job);

        QCOMPARE(m_cloud->partition().pending.size(), 1);
        const VideoCloudItem item = m_cloud->partition().pending.first();
        QCOMPARE(item.title, expected);
        QCOMPARE(item.id, m_model->history().first().id);
        QCOMPARE(item.bytes, 1234);
        QCOMPARE(item.source, QUrl("https://video.example/watch?v=1"));
        QCOMPARE(item.format, Video);
        QCOMPARE(item.thumbnail, std::optional(QUrl("https://img.example/t.jpg")));
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(item.downloadedAt).hasMatch(),
                 qPrintable(item.downloadedAt));
    }

    // The limit is measured on the item's JSON as the account stores it: a thumbnail link of 1000
    // accented letters is short in characters but about 6000 bytes percent-encoded.
    void aLongItemLosesItsThumbnail()
    {
        startSignedIn();
        VideoDownloadJob job = signedInJob();
        job.thumbnail = QUrl("https://img.example/" + repeated("é", 1000));
        job.format = repeated("F", 200);
        VideoCloudItem full;
        full.thumbnail = job.thumbnail;
        QVERIFY(QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact).size() > 5000);
        m_model->recordSavedFile(savedFile("long.mp4"), job);
        const VideoCloudItem item = m_cloud->partition().pending.first();
        QVERIFY(!item.thumbnail);
        QCOMPARE(item.source, QUrl("https://video.example/watch?v=1"));
        QCOMPARE(item.format, repeated("F", 80));
    }

    void nothingHandedOver_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("no owner") << "owner";
        QTest::newRow("worker") << "worker";
        QTest::newRow("file link") << "file";
        QTest::newRow("link with password") << "password";
    }
    void nothingHandedOver()
    {
        QFETCH(QString, change);
        startSignedIn();
        VideoDownloadJob job = signedInJob();
        if (change == "owner")
            job.cloudOwnerID.reset();
        if (change == "worker")
            m_model->setIsWorker(true);
        if (change == "file")
            job.source = "file:///home/user/clip.mp4";
        if (change == "password")
            job.source = "https://user:pw@video.example/watch?v=1";
        m_model->recordSavedFile(savedFile("clip.mp4"), job);
        QCOMPARE(m_model->history().size(), 1); // the row is recorded all the same
        QVERIFY(m_cloud->partition().pending.isEmpty());
    }

    void statusReport()
    {
        startSignedIn();
        m_model->syncRemoteControl();
        QVERIFY(m_model->checkingWebsiteCommands());
        QTRY_VERIFY(!m_model->checkingWebsiteCommands());
        const QList<QJsonObject> reports = m_account.service.controlReports(m_account.ana.id);
        QCOMPARE(reports.size(), 1);
        const QJsonObject report = reports.first();
        QStringList keys = report.keys();
        QCOMPARE(keys, QStringList({"build", "paused", "progress", "queue", "running", "title", "version"}));
        QCOMPARE(report.value("version"), QJsonValue(BuildInfo::version()));
        QCOMPARE(report.value("build"), QJsonValue(BuildInfo::buildNumber()));
        QVERIFY(!BuildInfo::version().isEmpty());
        QCOMPARE(report.value("running"), QJsonValue(false));
        QCOMPARE(report.value("paused"), QJsonValue(false));
        QCOMPARE(report.value("queue"), QJsonValue(0));
        QCOMPARE(report.value("title"), QJsonValue(""));
        QCOMPARE(report.value("progress"), QJsonValue(0));
    }

    void noReport_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("verification pending") << true;
    }
    void noReport()
    {
        QFETCH(bool, signedIn);
        if (signedIn) {
            startSignedIn();
            m_account.service.answerNext("profile", 403, R"({"mfaRequired": true})");
            awaitResult(m_cloud->accountRequest("profile", std::nullopt, std::nullopt));
            QVERIFY(m_cloud->needsSecurityVerification());
        } else {
            m_cloud = std::shared_ptr<VideoCloudAccount>(m_account.makeAccount());
            makeModel();
        }
        m_account.service.clearRequests();
        m_model->syncRemoteControl();
        QVERIFY(!m_model->checkingWebsiteCommands());
        QTest::qWait(100);
        QVERIFY(m_account.service.requests("control").isEmpty());
    }

    void aSlowReplySkipsTheNextTick()
    {
        startSignedIn();
        m_account.service.delayNext("control", std::chrono::milliseconds(800));
        m_model->syncRemoteControl();
        QTest::qWait(100);
        m_model->syncRemoteControl(); // a tick while the first exchange is in flight
        QTRY_VERIFY(!m_model->checkingWebsiteCommands());
        QTest::qWait(100);
        QCOMPARE(m_account.service.controlReports(m_account.ana.id).size(), 1);
        m_model->syncRemoteControl(); // the next tick reports again
        QTRY_COMPARE(m_account.service.controlReports(m_account.ana.id).size(), 2);
    }

    void pauseThenResumeLeavesTheRunGoing()
    {
        ToolChoice tools(TestEnvironment::fakeYtDlp(), TestEnvironment::ffmpeg());
        FakeEngineSetup fake({{"steps", QJsonArray{lines({R"(ZELTRA_METADATA:{"title": "Long Run"})"}),
                                                   QJsonObject{{"sleep", 30}}}}});
        startSignedIn();
        QCOMPARE(m_model->enqueueLinks("https://video.example/watch?v=run", Video, false), std::nullopt);
        QTRY_COMPARE(m_model->activeJob() ? m_model->activeJob()->originalTitle : std::nullopt,
                     std::optional<QString>("Long Run"));
        QSignalSpy paused(m_model.get(), &VideoDownloaderModel::pausedChanged);
        m_account.service.queueCommand(m_account.ana.id, {{"action", "pause"}});
        m_account.service.queueCommand(m_account.ana.id, {{"action", "resume"}});
        m_model->syncRemoteControl();
        QTRY_VERIFY(!m_model->checkingWebsiteCommands());
        QCOMPARE(paused.size(), 2);
        QVERIFY(m_model->running());
        QVERIFY(!m_model->paused());
        const QJsonObject report = m_account.service.controlReports(m_account.ana.id).first();
        QCOMPARE(report.value("running"), QJsonValue(true));
        QCOMPARE(report.value("title"), QJsonValue("Long Run"));

        m_account.service.queueCommand(m_account.ana.id, {{"action", "stop"}});
        m_model->syncRemoteControl();
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->running(), 10000);
    }

    void pauseWhileIdlePausesWorkers()
    {
        ToolChoice tools(TestEnvironment::fakeYtDlp(), TestEnvironment::ffmpeg());
        FakeEngineSetup fake({{"steps", QJsonArray{QJsonObject{{"sleep", 30}}}},
                              {"cases", QJsonArray{QJsonObject{{"if_link", "quick"}, {"steps", savingScenario().value("steps")}}}}});
        startSignedIn();
        m_model->setMaxConcurrent(2);
        QCOMPARE(m_model->enqueueLinks("https://video.example/quick\nhttps://video.example/slow", Video, false),
                 std::nullopt);
        QTRY_VERIFY(!m_model->running());
        QCOMPARE(m_model->workers().size(), 1);
        VideoDownloaderModel *worker = m_model->workers().first();
        QVERIFY(worker->running());
        m_account.service.queueCommand(m_account.ana.id, {{"action", "pause"}});
        m_model->syncRemoteControl();
        QTRY_VERIFY(!m_model->checkingWebsiteCommands());
        QVERIFY(worker->paused());
        QVERIFY(!m_model->paused());
    }

    // Commands a user or the service controls: each bad one is skipped, the good ones still run.
    void badCommands_data()
    {
        QTest::addColumn<QJsonValue>("commands");
        QTest::addColumn<int>("queued");
        const QJsonObject good{{"action", "download"}, {"payload", QJsonObject{{"url", "https://video.example/ok"}}}};
        QTest::newRow("not an array") << QJsonValue(good) << 0;
        QTest::newRow("a non-object among them") << QJsonValue(QJsonArray{good, 3}) << 0;
        QTest::newRow("unknown action") << QJsonValue(QJsonArray{QJsonObject{{"action", "format"}}, good}) << 1;
        QTest::newRow("action not text") << QJsonValue(QJsonArray{QJsonObject{{"action", 1}}, good}) << 1;
        QTest::newRow("download without payload") << QJsonValue(QJsonArray{QJsonObject{{"action", "download"}}}) << 0;
        QTest::newRow("url not text")
            << QJsonValue(QJsonArray{QJsonObject{{"action", "download"}, {"payload", QJsonObject{{"url", 5}}}}}) << 0;
        QTest::newRow("file link")
            << QJsonValue(QJsonArray{QJsonObject{{"action", "download"}, {"payload", QJsonObject{{"url", "file:///etc/passwd"}}}}})
            << 0;
        QTest::newRow("same link twice") << QJsonValue(QJsonArray{good, good}) << 1;
    }
    void badCommands()
    {
        QFETCH(QJsonValue, commands);
        QFETCH(int, queued);
        ToolChoice tools(TestEnvironment::fakeYtDlp(), TestEnvironment::ffmpeg());
        FakeEngineSetup fake({{"steps", QJsonArray{QJsonObject{{"sleep", 30}}}}});
        m_cloud = std::shared_ptr<VideoCloudAccount>(m_account.makeAccount());
        makeModel();
        m_model->applyRemoteCommands(commands);
        QCOMPARE(int(m_model->running()) + int(m_model->queue().size()), queued);
        QVERIFY(m_model->issues().isEmpty());
    }

    // The real yt-dlp saves the fixture page's three videos (a link that is no playlist); each gets its
    // history row, and each reaches the account service in the single-letter form.
    void aRealDownloadReachesTheService()
    {
        QVERIFY2(!TestEnvironment::realYtDlp().isEmpty(), "yt-dlp is not installed");
        ToolChoice tools(TestEnvironment::realYtDlp(), TestEnvironment::ffmpeg());
        startSignedIn();
        const QString link = m_server.url(FixturePath::page);
        QCOMPARE(m_model->enqueue(link, QStringLiteral("Best Original Quality (MKV/WebM)")), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->running(), 90000);
        QVERIFY2(m_model->issues().isEmpty(), qPrintable(issueTexts(*m_model).join('\n')));
        const QStringList saved = QDir(folder()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 3);
        QCOMPARE(m_model->history().size(), 3);
        QStringList recorded;
        for (const DownloadHistoryItem &row : m_model->history())
            recorded.append(QFileInfo(row.path).fileName());
        recorded.sort();
        QCOMPARE(recorded, saved);

        // Items filed while a sync runs wait for the account's next trigger; the test triggers it.
        QVERIFY(QTest::qWaitFor([&] {
            m_cloud->scheduleSync();
            return m_account.service.history(m_account.ana.id).size() == 3;
        }, 30000));
        const QJsonObject item = m_account.service.history(m_account.ana.id).first();
        QStringList keys = item.keys();
        keys.removeAll("h");
        QCOMPARE(keys, QStringList({"b", "d", "f", "i", "t", "u"}));
        QCOMPARE(item.value("u").toString(), link);
        QVERIFY(item.value("b").toDouble() > 0);
    }

private:
    QString folder() const { return m_downloads->path(); }
    void makeModel()
    {
        m_model = std::make_unique<VideoDownloaderModel>(m_account.store.get(), std::nullopt,
                                                         m_home.filePath("jar/cookies.txt"), m_cloud, false);
        m_model->setDownloadFolder(folder());
    }
    void startSignedIn()
    {
        m_cloud = std::shared_ptr<VideoCloudAccount>(m_account.startSignedIn());
        QVERIFY(m_cloud->user());
        makeModel();
    }
    VideoDownloadJob signedInJob() const
    {
        VideoDownloadJob job;
        job.source = QStringLiteral("https://video.example/watch?v=1");
        job.title = QStringLiteral("A Title");
        job.format = Video;
        job.thumbnail = QUrl("https://img.example/t.jpg");
        job.cloudOwnerID = m_account.ana.id;
        return job;
    }
    QString savedFile(const QString &name, int size = 100) const
    {
        const QString path = m_downloads->filePath(name);
        writeFile(path, QByteArray(size, 'm'));
        return path;
    }

    AccountFixture m_account;
    QTemporaryDir m_home;
    FakeIdleInhibitor m_inhibitor;
    FixtureServer m_server;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::shared_ptr<VideoCloudAccount> m_cloud;
    std::unique_ptr<VideoDownloaderModel> m_model;
};

QTEST_MAIN(DownloadRemoteTest)
#include "tst_download_remote.moc"
