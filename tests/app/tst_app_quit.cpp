// SIGTERM while the real yt-dlp downloads from the loopback server: the program ends within seconds,
// cancels the download first (no process of its group survives) and saves its settings.
//
// The program runs in a child process: this test binary started again with --download-child, which
// runs the application's own main() and queues the download once it has launched.
#include "DownloaderAppDelegate.h"
#include "FixtureServer.h"
#include "ProcessTable.h"
#include "TavrinVideoDownloaderApp.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <csignal>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_MainPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_AppPlugin)

using namespace tavrin::test;

class TestAppQuit : public QObject {
    Q_OBJECT

private slots:
    void sigtermDuringADownload_data();
    void sigtermDuringADownload();
};

void TestAppQuit::sigtermDuringADownload_data()
{
    QTest::addColumn<bool>("real");
    // The installed yt-dlp fetching a slowly served HLS video from the loopback server.
    QTest::newRow("yt-dlp") << true;
    // The fake engine with a helper in its group; neither writes anything, so neither would notice
    // the program's end by itself: only the program's own cancel can end them.
    QTest::newRow("silent run with a helper") << false;
}

void TestAppQuit::sigtermDuringADownload()
{
    QFETCH(bool, real);
    if (real && TestEnvironment::realYtDlp().isEmpty())
        QSKIP("yt-dlp is not installed");
    TestEnvironment environment;
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // Served a few bytes at a time: the run is still going when the signal comes.
    const QString link = real ? server.url("/slow/media/hls/master.m3u8") : QStringLiteral("https://example.com/watch?v=term");
    const QString folder = environment.path("Downloads");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (real) {
        env.remove("TAVRIN_YT_DLP");
    } else {
        QFile scenario(environment.path("scenario.json"));
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        scenario.write(R"({"steps": [{"child": 60}, {"sleep": 60}]})");
        env.insert("TAVRIN_YT_DLP", TestEnvironment::fakeYtDlp());
        env.insert("FAKE_YTDLP_SCENARIO", scenario.fileName());
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {"--download-child", link, folder});
    QVERIFY(program.waitForStarted());

    // The run: yt-dlp leads a process group of its own.
    pid_t group = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const pid_t pid : processesMentioning(folder))
                if (pid != program.processId() && ::getpgid(pid) == pid)
                    group = pid;
            return group != 0;
        }(),
        20'000);
    // Whatever happens below, nothing started here outlives the test.
    const auto cleanUp = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
        if (!liveGroupMembers(group).isEmpty())
            ::kill(-group, SIGKILL);
    });
    QTRY_VERIFY_WITH_TIMEOUT(liveGroupMembers(group).size() >= (real ? 1 : 2), 10'000);
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(5000), "the program did not end within 5 seconds");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(liveGroupMembers(group).isEmpty(), "a process of the download's group survived", 2000);

    QFile settings(environment.path(".config/Tavrin Video Downloader/settings.json"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains(folder.toUtf8()));
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--download-child") == 0) {
        const QString link = QString::fromLocal8Bit(argv[2]);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        int appArgc = 1;
        return TavrinVideoDownloaderApp::main(appArgc, argv, [&](TavrinVideoDownloaderApp &app) {
            VideoDownloaderModel *model = app.delegate()->downloader();
            model->setDownloadFolder(folder);
            if (const auto refused = model->enqueue(link)) {
                std::fprintf(stderr, "download refused: %s\n", qPrintable(*refused));
                QCoreApplication::exit(3);
            }
        });
    }
    QApplication app(argc, argv);
    TestAppQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_quit.moc"
