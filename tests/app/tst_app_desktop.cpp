// The real program on a real X display (Xvfb, with trayer as the tray host): the main window and the
// tray icon appear, a hidden start shows only the tray icon, a second start hands over its link or
// brings the window back, a link typed into the window downloads with the real yt-dlp, a screen
// reader's Press on "Download" over the accessibility bus downloads too, SIGTERM ends it, and the tray icon
// opens the quick-download window, which downloads and quits completely; a test build of the program signs
// in to the fake account service from the title bar and out again; and a first start goes through the
// introduction in German, and Ctrl+Q mid-download hides the program while the file still lands.
// Screenshots of the screen go to the build folder.
#include "DesktopTestSupport.h"
#include "FakeAccountService.h"
#include "FixtureServer.h"
#include "TestEnvironment.h"
#include "ToolRun.h"
#include "VideoCloudAccount.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include "SettingsStore.h"

#include <csignal>
#include <optional>

using namespace tavrin::test;


class TestAppDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void foregroundStart();
    void hiddenStart();
    void typedLinkDownloads();
    void previewedLinkKeepsItsThumbnail();
    void screenReaderPressDownloads();
    void typedPlaylistDownloadsItsTracks();
    void untickedEntryIsNotSaved();
    void accountSignInFromTheTitleBar();
    void firstLaunchInGermanThenHideWhileDownloading();
    void trayPopoverDownloadsAndQuitsCompletely();

private:
    QProcessEnvironment programEnvironment() const;
    bool endWithSigterm(QProcess &program);
    bool startShowingMainWindow(QProcess &program, const QString &executable = APP_EXECUTABLE) const;
    bool xdotool(const QStringList &arguments) const;
    // Starts the program with the real yt-dlp, waits past its splash, clicks the link field and types.
    // With a session bus address the program also speaks on its accessibility bus.
    bool typeLinkIntoRealProgram(QProcess &program, const QString &link, const QString &busAddress = {}) const;
    // Where the quick-download window's link field sits, from the window's top.
    static constexpr int PopoverLinkFieldY = 85;
    static inline const QString Python = DesktopPython;

    TestEnvironment m_home;
    VirtualDesktop m_desktop;
};

void TestAppDesktop::initTestCase()
{
    for (const char *tool : {"Xvfb", "trayer", "xwininfo", "import"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    freshSettings();
}

QProcessEnvironment TestAppDesktop::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_desktop.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TAVRIN_YT_DLP", ""); // no engine warm-up run
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    return env;
}

bool TestAppDesktop::endWithSigterm(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(30'000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Starts the program (its environment set) and waits for its main window. Now and then on CI a start
// showed no window within a minute while the program ran on (never seen here, even in 40 parallel
// starts): say what it printed and which windows the screen had, and start it once more before failing.
bool TestAppDesktop::startShowingMainWindow(QProcess &program, const QString &executable) const
{
    program.setProcessChannelMode(QProcess::MergedChannels);
    for (int attempt = 0; attempt < 2; ++attempt) {
        program.start(executable, {});
        if (!program.waitForStarted())
            return false;
        if (QTest::qWaitFor([this] { return m_desktop.mainWindowShown(); }, 60'000))
            return true;
        qWarning().noquote() << "the main window did not show within 60 s; the program printed:\n"
                             << QString::fromLocal8Bit(program.readAll()) << "\nwindows:\n" << m_desktop.tree();
        program.kill();
        program.waitForFinished(10'000);
    }
    return false;
}

void TestAppDesktop::foregroundStart()
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    QVERIFY(startShowingMainWindow(program));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.trayIconShown(), 60'000);
    QTest::qWait(700);
    m_desktop.screenshot("desktop-splash");
    QTest::qWait(3000);
    m_desktop.screenshot("desktop-main");
    // The windows are drawn by Qt Quick's software renderer: no OpenGL driver is loaded (Mesa's
    // drivers, llvmpipe's compiler among them, cost about 50 MB).
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("_dri.so") && !mapped.contains("libLLVM"), "an OpenGL driver is loaded");

    // A second start with a deep link hands it over and ends at once.
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(APP_EXECUTABLE, {"tavrin://browser-video/page?url=http%3A%2F%2F127.0.0.1%3A9%2Fv.mp4"});
    QVERIFY(second.waitForFinished(30'000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(program.state(), QProcess::Running);

    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
    QVERIFY(!m_desktop.trayIconShown());
}

void TestAppDesktop::hiddenStart()
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(APP_EXECUTABLE, {"--background"});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.trayIconShown(), 60'000);
    QTest::qWait(1500);
    QVERIFY(!m_desktop.mainWindowShown());
    m_desktop.screenshot("desktop-background");

    // Starting the program again is the desktop's way to ask for its window.
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(APP_EXECUTABLE, {});
    QVERIFY(second.waitForFinished(30'000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.mainWindowShown(), 60'000);

    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
}

bool TestAppDesktop::xdotool(const QStringList &arguments) const
{
    return tavrin::test::xdotool(m_desktop.display(), arguments);
}

bool TestAppDesktop::typeLinkIntoRealProgram(QProcess &program, const QString &link, const QString &busAddress) const
{
    QProcessEnvironment env = programEnvironment();
    env.remove("TAVRIN_YT_DLP"); // the real engine this time
    if (!busAddress.isEmpty()) {
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"); // no desktop settings daemon to switch it on
    }
    program.setProcessEnvironment(env);
    if (!startShowingMainWindow(program))
        return false;
    QTest::qWait(3000); // past the splash
    // The window sits at the screen’s corner (no window manager); the link field is in the first card,
    // under the title bar.
    return xdotool({"mousemove", "300", "120", "click", "1"})
        && xdotool({"type", "--delay", "5", link});
}

// A person's way through the window: click the link field, type a link, press Return; the file lands in
// the download folder and the history keeps one row for it.
void TestAppDesktop::typedLinkDownloads()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();

    QProcess program;
    QVERIFY(typeLinkIntoRealProgram(program, server.url("/media/hls/master.m3u8")));
    QTest::qWait(500); // let the window draw the last typed keys
    m_desktop.screenshot("desktop-link-typed");
    QVERIFY(xdotool({"key", "Return"}));

    const auto savedFiles = [&] { return QDir(folder).entryList({"*.mp4"}, QDir::Files); };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 60'000);
    QVERIFY(QFileInfo(folder + "/" + savedFiles().first()).size() > 0);
    QTest::qWait(500);
    m_desktop.screenshot("desktop-after-download");
    // Nothing but the saved file is left behind: the hidden transfer folder goes once the file is in place.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1, 90'000);

    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
    QFile settings(AppPaths::settingsFilePath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY2(settings.readAll().contains("videoDownloadHistory.v1"), "the saved file has no history row");
}

// A JSON-LD page typed in is previewed by the real yt-dlp (the options row then shows "Max available:
// 1080p", pictured in desktop-jsonld-preview); after Download its history row keeps the preview's
// thumbnail link.
void TestAppDesktop::previewedLinkKeepsItsThumbnail()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();
    freshSettings(); // the history holds this test's row alone

    // With the accessibility bus at hand the note is read from it, as a screen reader would.
    SessionBus bus;
    const QString address = hasAccessibilityBus() ? bus.start() : QString();
    QProcess program;
    QVERIFY(typeLinkIntoRealProgram(program, server.url(FixturePath::jsonLdPage), address));
    // The preview's probe reads the page and the HLS master it names.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(FixturePath::hlsMaster) >= 1, 90'000);
    if (!address.isEmpty()) {
        QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
        client.insert("DBUS_SESSION_BUS_ADDRESS", address);
        client.insert("DISPLAY", m_desktop.display());
        const ToolRun read = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Max available: 1080p", "30",
                                              "--read"}, 60'000, client);
        QVERIFY2(read.succeeded(), qPrintable(read.describe()));
    } else {
        QTest::qWait(2000);
    }
    m_desktop.screenshot("desktop-jsonld-preview");
    QVERIFY(xdotool({"key", "Return"}));

    const auto savedFiles = [&] { return QDir(folder).entryList({"*.mp4"}, QDir::Files); };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 60'000);
    // The file is in place a moment before the run's end reaches the history.
    QTest::qWait(2000);
    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
    QFile settings(AppPaths::settingsFilePath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // The history is stored as bytes ({"base64": …}) in the settings file.
    const QJsonValue stored = QJsonDocument::fromJson(settings.readAll()).object().value("videoDownloadHistory.v1");
    const QJsonArray rows =
        QJsonDocument::fromJson(QByteArray::fromBase64(stored.toObject().value("base64").toString().toLatin1())).array();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const QJsonValue &value) {
        return value.toObject().value("sourceURL").toString() == server.url(FixturePath::jsonLdPage);
    });
    QVERIFY2(row != rows.end(), "the saved file has no history row");
    QCOMPARE(row->toObject().value("thumbnail").toString(), server.url(FixturePath::image));
}

// A screen reader's way: with the accessibility bus on a private session bus, a link handed over by a
// second start, then "Download" found by its accessible name and pressed with its Press action (no
// pointer, no keys); the file lands in the download folder.
void TestAppDesktop::screenReaderPressDownloads()
{
    if (!hasAccessibilityBus())
        QSKIP("the accessibility bus or its Python client is not installed");
    SessionBus bus;
    const QString address = bus.start();
    QVERIFY(!address.isEmpty());

    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();

    const QProcessEnvironment env = desktopProgramEnvironment(m_desktop.display(), address);
    QProcess program;
    program.setProcessEnvironment(env);
    QVERIFY(startShowingMainWindow(program));
    QTest::qWait(3000); // past the splash

    const QString link = server.url(FixturePath::mp4);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(APP_EXECUTABLE, {"tavrin://browser-video/page?url=" + QString::fromLatin1(QUrl::toPercentEncoding(link))});
    QVERIFY(second.waitForFinished(30'000));
    QCOMPARE(second.exitCode(), 0);

    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.insert("DISPLAY", m_desktop.display());
    const ToolRun press = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Download", "30"}, 60'000, client);
    QVERIFY2(press.succeeded(), qPrintable(press.describe()));

    const auto savedFiles = [&] { return QDir(folder).entryList({"*.mp4"}, QDir::Files); };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 60'000);
    QVERIFY(QFileInfo(folder + "/" + savedFiles().first()).size() > 0);
    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
}

// At limit 3 a typed playlist link's entries download as tracks side by side, each saved with its row.
void TestAppDesktop::typedPlaylistDownloadsItsTracks()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();
    freshSettings();
    {
        SettingsStore store(AppPaths::settingsFilePath());
        QVERIFY(store.setValue(QStringLiteral("video.concurrent"), 3));
        QVERIFY(store.flush());
    }
    QProcess program;
    QVERIFY(typeLinkIntoRealProgram(program, server.url("/playlist?videos=3&chunk=16384")));
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/playlist") >= 1, 90'000);
    QTest::qWait(3000); // the preview lists the entries
    m_desktop.screenshot("desktop-playlist-previewed");
    QVERIFY(xdotool({"key", "Return"}));
    const auto savedFiles = [&] { return QDir(folder).entryList(QDir::Files); };
    QTest::qWait(1500);
    m_desktop.screenshot("desktop-playlist-tracks");
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 3, 90'000);
    QTest::qWait(500);
    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
    const QByteArray history = SettingsStore(AppPaths::settingsFilePath()).bytesValue("videoDownloadHistory.v1");
    for (const QString &file : savedFiles())
        QVERIFY2(history.contains(file.toUtf8()), qPrintable(file + " has no history row"));
}

// The tray's way: the program starts hidden; a click on its tray icon opens the quick-download window
// there; a link typed into it downloads with the message and the progress card shown, then lists the file
// among the recent ones; Quit Completely during a second, slow download ends the program within 5 s,
// leaves none of its processes behind and keeps the first file's history row.
void TestAppDesktop::trayPopoverDownloadsAndQuitsCompletely()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    if (!hasAccessibilityBus())
        QSKIP("the accessibility bus or its Python client is not installed");
    SessionBus bus;
    const QString address = bus.start();
    QVERIFY(!address.isEmpty());
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();
    freshSettings();

    const QProcessEnvironment env = desktopProgramEnvironment(m_desktop.display(), address);
    DesktopProgram program;
    program.setProcessEnvironment(env);
    program.start(APP_EXECUTABLE, {"--background"});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.trayIconShown(), 60'000);
    QTest::qWait(1000);
    const XWindow icon = *m_desktop.trayIcon();
    const QPoint iconCentre = icon.position + QPoint(icon.size.width() / 2, icon.size.height() / 2);
    // On a loaded machine the icon can show before the program listens to it: a click that opened
    // nothing within 10 s is given again (never while the window is open, since a click closes it).
    for (int click = 0; click < 6 && !m_desktop.popover(); ++click) {
        QVERIFY(xdotool({"mousemove", QString::number(iconCentre.x()), QString::number(iconCentre.y()), "click", "1"}));
        QTest::qWaitFor([&] { return m_desktop.popover().has_value(); }, 10'000);
    }
    QVERIFY2(m_desktop.popover().has_value(), "six clicks on the tray icon opened no window");
    const XWindow popover = *m_desktop.popover();
    // Opened at the icon: under the top panel, its right part near the icon.
    QVERIFY2(popover.position.y() >= icon.position.y() + icon.size.height() - 1 && popover.position.y() < 120,
             qPrintable(QStringLiteral("%1,%2").arg(popover.position.x()).arg(popover.position.y())));
    QVERIFY(std::abs(popover.position.x() + 200 - iconCentre.x()) <= 400);
    QVERIFY(!m_desktop.mainWindowShown());
    QTest::qWait(2500); // its first frame
    m_desktop.screenshot("desktop-popover-open");

    const auto typeIntoField = [&](const QString &link) {
        const QPoint field = popover.position + QPoint(200, PopoverLinkFieldY);
        return xdotool({"mousemove", QString::number(field.x()), QString::number(field.y()), "click", "1"})
            && xdotool({"type", "--delay", "5", link});
    };
    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.insert("DISPLAY", m_desktop.display());
    // Return before the probe has confirmed the link's formats only asks to wait; pressed again until the
    // window says the link was queued.
    const auto submitUntilQueued = [&] {
        QDeadlineTimer deadline(60'000);
        while (!deadline.hasExpired()) {
            if (!xdotool({"key", "Return"}))
                return false;
            if (runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Added to the download queue.", "3", "--read"},
                        20'000, client).succeeded())
                return true;
        }
        return false;
    };
    QVERIFY(typeIntoField(server.url(FixturePath::hlsMaster)));
    QVERIFY(submitUntilQueued());
    QTest::qWait(300);
    m_desktop.screenshot("desktop-popover-downloading");

    const auto savedFiles = [&] { return QDir(folder).entryList({"*.mp4"}, QDir::Files); };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 60'000);
    const QString first = savedFiles().first();
    // The file is listed among the recent ones, with its Show in Folder button.
    const ToolRun recent = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Show in Folder", "20", "--read"},
                                   30'000, client);
    QVERIFY2(recent.succeeded(), qPrintable(recent.describe()));
    QTest::qWait(700);
    m_desktop.screenshot("desktop-popover-recent");

    // A second link that trickles in slowly; Quit Completely while it downloads.
    const QString slowMaster = QString::fromLatin1(FixturePath::slowPrefix) + FixturePath::hlsMaster;
    QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
    QVERIFY(typeIntoField(server.url(slowMaster)));
    QVERIFY(submitUntilQueued());
    // The download is on once a variant's media is asked for (the probe reads the master alone).
    const auto mediaAsked = [&] {
        const auto requests = server.requests();
        return std::any_of(requests.begin(), requests.end(), [](const FixtureRequest &request) {
            return request.path.startsWith(QStringLiteral("/slow/media/hls/")) && !request.path.endsWith(QStringLiteral("master.m3u8"));
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(mediaAsked(), 90'000);
    QTest::qWait(1000);
    const ToolRun quit = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Quit Completely", "20"}, 30'000, client);
    QVERIFY2(quit.succeeded(), qPrintable(quit.describe()));
    QVERIFY2(program.waitForFinished(30'000), "Quit Completely did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // None of its downloads or probes is left: nothing asks the server for the slow file any more.
    QTest::qWait(1500);
    const ToolRun left = runTool("pgrep", {"-f", server.url(slowMaster)}, 5000);
    QVERIFY2(left.out.trimmed().isEmpty(), left.out.constData());
    QCOMPARE(savedFiles(), QStringList{first});
    const QByteArray history = SettingsStore(AppPaths::settingsFilePath()).bytesValue("videoDownloadHistory.v1");
    QVERIFY2(history.contains(first.toUtf8()), "the first file has no history row");
}

// A typed page of three videos: a screen reader unticks the second entry's box in the playlist panel,
// Download saves the other two, and the unticked entry's media is never fetched.
void TestAppDesktop::untickedEntryIsNotSaved()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    if (!hasAccessibilityBus())
        QSKIP("the accessibility bus or its Python client is not installed");
    SessionBus bus;
    const QString address = bus.start();
    QVERIFY(!address.isEmpty());
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();
    freshSettings();

    QProcess program;
    QVERIFY(typeLinkIntoRealProgram(program, server.url("/playlist?videos=3&chunk=65536"), address));
    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.insert("DISPLAY", m_desktop.display());
    // The panel lists the entries once the preview has read the page.
    const ToolRun listed = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "3 of 3 videos selected", "60",
                                            "--read"}, 90'000, client);
    QVERIFY2(listed.succeeded(), qPrintable(listed.describe()));
    const ToolRun untick = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Fixture playlist (2)", "20"},
                                   30'000, client);
    QVERIFY2(untick.succeeded(), qPrintable(untick.describe()));
    const ToolRun counted = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "2 of 3 videos selected", "20",
                                             "--read"}, 30'000, client);
    QVERIFY2(counted.succeeded(), qPrintable(counted.describe()));
    QTest::qWait(300);
    m_desktop.screenshot("desktop-playlist-one-unticked");

    server.clearRequests();
    const ToolRun press = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Download", "20"}, 30'000, client);
    QVERIFY2(press.succeeded(), qPrintable(press.describe()));
    const auto savedFiles = [&] { return QDir(folder).entryList(QDir::Files); };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 2, 90'000);
    QTest::qWait(1000);
    QCOMPARE(savedFiles().size(), 2);
    QCOMPARE(server.requestCount("/slow/media/clip-b.mp4"), 0);
    m_desktop.screenshot("desktop-playlist-two-saved");
    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
}

// The account the whole way round, as a person and a screen reader meet it: a test build of the program
// (it also trusts the fake service's test CA) against the fake account service; "Account Login" in the
// title bar opens the account sheet, the e-mail and password typed into its fields sign in, the title
// bar's button then carries the user's name, and Sign Out brings "Account Login" back.
void TestAppDesktop::accountSignInFromTheTitleBar()
{
    if (!hasAccessibilityBus() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("the accessibility bus, its Python client or xdotool is not installed");
    FakeAccountService service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    service.addAccount(QStringLiteral("ana@example.com"), QStringLiteral("secret"), QStringLiteral("Ana Lima"));
    QFile::remove(VideoCloudAccount::defaultStateFile());
    freshSettings();

    SessionBus bus;
    const QString address = bus.start();
    QVERIFY(!address.isEmpty());
    QProcessEnvironment env = programEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("TAVRIN_ACCOUNT_SERVICE_ORIGIN", service.origin());
    env.insert("TAVRIN_TEST_CA_FILE", service.caFile());
    DesktopProgram program;
    program.setProcessEnvironment(env);
    QVERIFY(startShowingMainWindow(program, TEST_CA_EXECUTABLE));

    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.insert("DISPLAY", m_desktop.display());
    const auto press = [&](const QString &name) {
        const ToolRun run = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", name, "30"}, 60'000, client);
        QVERIFY2(run.succeeded(), qPrintable(run.describe()));
    };
    const auto centre = [&](const QString &name, bool button = false) { return accessibleCentre(client, name, button); };
    const auto clickAndType = [&](const QString &name, const QString &text) {
        const QStringList at = centre(name);
        QVERIFY2(!at.isEmpty(), qPrintable(name + " is not on the screen"));
        QVERIFY(xdotool({"mousemove", at[0], at[1], "click", "1"}));
        QTest::qWait(200);
        QVERIFY(xdotool({"type", "--delay", "5", text}));
    };

    press("Account Login");
    clickAndType("Email", "ana@example.com");
    // On to the password field with Tab, as a person does (a password field tells the bus no name).
    QVERIFY(xdotool({"key", "Tab"}));
    QTest::qWait(200);
    QVERIFY(xdotool({"type", "--delay", "5", "secret"}));
    QTest::qWait(300);
    m_desktop.screenshot("desktop-account-sheet");
    QVERIFY(xdotool({"key", "Return"}));

    // Signed in: the title bar's button carries the name.
    QVERIFY2(!centre("Ana Lima", true).isEmpty(), "no button named after the user");
    QCOMPARE(service.requests("email-signin").size(), 1);
    QTest::qWait(500);
    m_desktop.screenshot("desktop-account-signed-in");

    press("Sign Out");
    QVERIFY2(!centre("Account Login", true).isEmpty(), "the title bar's button did not return to Account Login");
    QTRY_VERIFY_WITH_TIMEOUT(service.requests("logout").size() == 1, 60'000);
    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
}

// The first start the whole way on the real program: with fresh settings the introduction comes after the
// splash; German chosen on its second step relabels it at once; Get Started leads to the German main view;
// Ctrl+, opens the settings on General, where a theme card recolours the program; a restart goes straight
// to the main view; and Ctrl+Q while a download runs hides every window, while the download goes on and
// its file lands.
void TestAppDesktop::firstLaunchInGermanThenHideWhileDownloading()
{
    if (!hasAccessibilityBus() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("the accessibility bus, its Python client or xdotool is not installed");
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QFile::remove(AppPaths::settingsFilePath()); // never started before
    const QString folder = AppPaths::defaultDownloadDirectory();
    QDir(folder).removeRecursively();
    const auto restoreSettings = qScopeGuard([] { freshSettings(); });

    SessionBus bus;
    const QString address = bus.start();
    QVERIFY(!address.isEmpty());
    QProcessEnvironment env = programEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.insert("DISPLAY", m_desktop.display());
    const auto shows = [&](const QString &text, int seconds = 30) {
        return runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", text, QString::number(seconds), "--read"},
                       (seconds + 30) * 1000, client).succeeded();
    };
    const auto centre = [&](const QString &name) { return accessibleCentre(client, name); };
    const auto start = [&](QProcess &program) {
        program.setProcessEnvironment(env);
        return startShowingMainWindow(program);
    };

    {
        QProcess program;
        QVERIFY(start(program));
        QVERIFY2(shows("Welcome to Tavrin"), "no introduction on a first start");
        QTest::qWait(500);
        QVERIFY(xdotool({"key", "Return"})); // Continue
        QVERIFY2(shows("Make it your language"), "Return did not continue");
        const QStringList picker = centre("Language");
        QVERIFY2(!picker.isEmpty(), "no language picker");
        QVERIFY(xdotool({"mousemove", picker[0], picker[1], "click", "1"}));
        QTest::qWait(400); // the list opens
        const QStringList german = centre("🇩🇪 Deutsch (German)");
        QVERIFY2(!german.isEmpty(), "German is not among the languages");
        QVERIFY(xdotool({"mousemove", german[0], german[1], "click", "1"}));
        QTest::qWait(500);
        m_desktop.screenshot("desktop-introduction-german");
        // The tables hold few German rows yet; the picker's own label is one of them.
        QVERIFY2(shows("Sprache"), "the introduction did not turn German at once");
        for (int step = 0; step < 3; ++step) { // Continue twice, then Get Started
            QTest::qWait(400);
            QVERIFY(xdotool({"key", "Return"}));
        }
        QVERIFY2(shows("Einfügen"), "no German main view after Get Started");
        QTest::qWait(500);
        m_desktop.screenshot("desktop-main-german");
        // Ctrl+, opens the settings on General; a theme card there recolours the program at once.
        QVERIFY(xdotool({"key", "ctrl+comma"}));
        QVERIFY2(shows("Allgemein"), "Ctrl+, did not open the settings on General");
        const ToolRun theme = runTool(Python, {PRESS_ACCESSIBLE, "tavrin-video-downloader", "Emerald Forest", "30"}, 60'000, client);
        QVERIFY2(theme.succeeded(), qPrintable(theme.describe()));
        QTest::qWait(800);
        m_desktop.screenshot("desktop-settings-emerald");
        QVERIFY(xdotool({"key", "Escape"}));
        QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
    }
    {
        SettingsStore stored(AppPaths::settingsFilePath());
        QCOMPARE(stored.value("hasCompletedOnboarding"), QVariant(true));
        QCOMPARE(stored.stringValue("video.language"), QString("de"));
        QCOMPARE(stored.stringValue("video.colorTheme"), QString("Emerald Forest"));
    }

    // A restart goes straight to the main view, still in German.
    QProcess program;
    env.remove("TAVRIN_YT_DLP"); // the real engine
    QVERIFY(start(program));
    QVERIFY2(shows("Einfügen"), "no German main view after a restart");
    QVERIFY2(!shows("Welcome to Tavrin", 3), "the introduction came again");

    // Ctrl+Q while a slowly served file downloads: every window goes, the tray icon stays, the file lands.
    // Served at about 3 KB/s, the clip takes some 17 s: still downloading however long a loaded machine
    // takes to hide the window.
    // The link field lies on the Paste button's line (German labels may wrap the title bar onto two rows).
    const QStringList paste = centre("Einfügen");
    QVERIFY2(!paste.isEmpty(), "no Paste button");
    QVERIFY(xdotool({"mousemove", "300", paste[1], "click", "1"}));
    QVERIFY(xdotool({"type", "--delay", "5", server.url("/slow/media/clip.mp4?chunk=128&interval_ms=40")}));
    QVERIFY(xdotool({"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/slow/media/clip.mp4") >= 1, 90'000);
    QTest::qWait(300);
    QVERIFY(xdotool({"key", "ctrl+q"}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_desktop.mainWindowShown(), 60'000);
    QVERIFY(m_desktop.trayIconShown());
    QCOMPARE(program.state(), QProcess::Running);
    m_desktop.screenshot("desktop-hidden-while-downloading");
    const auto savedFiles = [&] { return QDir(folder).entryList({"*.mp4"}, QDir::Files); };
    QVERIFY(savedFiles().isEmpty()); // still downloading when hidden
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 60'000);
    QVERIFY(QFileInfo(folder + "/" + savedFiles().first()).size() > 0);
    QTest::qWait(1000); // the history row follows the file
    QVERIFY2(endWithSigterm(program), "SIGTERM did not end the program cleanly");
}

QTEST_GUILESS_MAIN(TestAppDesktop)
#include "tst_app_desktop.moc"
