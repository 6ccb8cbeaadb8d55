/*
 * Checks how the paths of yt-dlp and ffmpeg are chosen. For the engine, a configured path comes
 * first, then the environment variable, then the first runnable entry of a fixed list of
 * candidates. A variable that is set but empty means that there is no tool, and the list is not
 * consulted. The variables belong to the whole process, so init() removes both before each test.
 */
#include "EngineTools.h"

#include <QtTest>

class EngineToolsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void configuredPathIsTakenUnchecked();
    void candidateOrder();
    void firstExecutableSkipsWhatCannotRun();
    void ffmpegOverride();
};

void EngineToolsTest::init()
{
    qunsetenv("TAVRIN_YT_DLP");
    qunsetenv("TAVRIN_FFMPEG");
}

void EngineToolsTest::configuredPathIsTakenUnchecked()
{
    // Nothing exists at this path and it is returned all the same, so a wrong setting shows when
    // the engine is started, not here.
    QCOMPARE(locateEngine(QStringLiteral("/nowhere/yt-dlp")), std::optional<QString>("/nowhere/yt-dlp"));
    qputenv("TAVRIN_YT_DLP", "/elsewhere/yt-dlp");
    QCOMPARE(locateEngine(std::nullopt), std::optional<QString>("/elsewhere/yt-dlp"));
    // The configured path still comes first.
    QCOMPARE(locateEngine(QStringLiteral("/nowhere/yt-dlp")), std::optional<QString>("/nowhere/yt-dlp"));
    // Set but empty: no engine, though one is installed.
    qputenv("TAVRIN_YT_DLP", "");
    QCOMPARE(locateEngine(std::nullopt), std::nullopt);
    // An empty variable does not override a configured path; it only switches off the search.
    QCOMPARE(locateEngine(QStringLiteral("/nowhere/yt-dlp")), std::optional<QString>("/nowhere/yt-dlp"));
}

void EngineToolsTest::candidateOrder()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList engine = engineCandidates();
    QCOMPARE(engine.size(), 5);
    QCOMPARE(engine[0], folder + "/yt-dlp");
    QVERIFY(engine[1].endsWith("/lib/tavrin-video-downloader/yt-dlp"));
    QCOMPARE(engine[2], QDir::homePath() + "/.local/bin/yt-dlp");
    // The folder of the program and the user's own one come before the system folders, so a newer
    // private copy wins over the packaged one.
    QCOMPARE(engine.mid(3), QStringList({"/usr/local/bin/yt-dlp", "/usr/bin/yt-dlp"}));

    const QStringList ffmpeg = ffmpegCandidates();
    QCOMPARE(ffmpeg.size(), 4);
    QCOMPARE(ffmpeg[0], folder + "/ffmpeg");
    QCOMPARE(ffmpeg.mid(2), QStringList({"/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg"}));

    // Debian's packages are installed on every machine that builds this project.
    QCOMPARE(locateEngine(std::nullopt), std::optional<QString>("/usr/bin/yt-dlp"));
    QCOMPARE(locateFFmpeg(), std::optional<QString>("/usr/bin/ffmpeg"));
    QVERIFY(hasFFmpeg());
}

void EngineToolsTest::firstExecutableSkipsWhatCannotRun()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain");
    const QString folder = dir.filePath("folder");
    const QString runnable = dir.filePath("runnable");
    const QString second = dir.filePath("second");
    QFile(plain).open(QIODevice::WriteOnly);
    QDir().mkdir(folder);
    for (const QString &path : {runnable, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Gives the files execute permission, which is what sets them apart from the plain file
        // above; their empty content does not matter.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString missing = dir.filePath("missing");
    // The folder usually has its execute bit set too, so that bit alone is not enough. Of the two
    // runnable files the first in the list is taken.
    QCOMPARE(firstExecutable({missing, plain, folder, runnable, second}), std::optional<QString>(runnable));
    QCOMPARE(firstExecutable({missing, plain, folder}), std::nullopt);
    QCOMPARE(firstExecutable({}), std::nullopt);
}

void EngineToolsTest::ffmpegOverride()
{
    qputenv("TAVRIN_FFMPEG", "");
    // Empty gives no path, even on a machine where ffmpeg is installed.
    QCOMPARE(locateFFmpeg(), std::nullopt);
    QVERIFY(!hasFFmpeg());
    qputenv("TAVRIN_FFMPEG", "/usr/bin/ffmpeg");
    QCOMPARE(locateFFmpeg(), std::optional<QString>("/usr/bin/ffmpeg"));
    qputenv("TAVRIN_FFMPEG", "/nowhere/ffmpeg");
    QVERIFY(!hasFFmpeg()); // unlike the engine, ffmpeg must really be there
}

QTEST_GUILESS_MAIN(EngineToolsTest)
#include "tst_engine_tools.moc"
