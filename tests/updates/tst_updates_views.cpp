// The Updates page and the companion apps page, offscreen over real models: the page follows its
// checker through idle, checking, newer found and installing (against the loopback release server),
// the companion rows launch or open the apps page; screenshots in English and German, dark and light.
#include "BuildInfo.h"
#include "QmlViewHarness.h"
#include "ReleaseFixture.h"
#include "ReleaseServer.h"
#include "VideoEcosystemApps.h"
#include "VideoReleaseChecker.h"
#include "VideoReleaseHooks.h"
#include "VideoReleaseService.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QtTest>

// Drives the two QML pages by object name: a test loads one page through show(), clicks or reads
// its items with the small helpers, and waits for the checker or panel behind it to settle. Keys,
// packages and the release document are built once in initTestCase and served to the tests by one
// server. Each show() brings a new harness with its own home, so anything placed under that home
// must be written after the call. cleanup() clears the process-wide hooks and settings a test may
// have left behind.
Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_UpdatesPlugin)

using namespace tavrin::test;

class UpdatesViewsTest : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;
    // Shared by all tests, so its request count keeps growing and is only meaningful as a
    // difference.
    ReleaseServer m_server;
    QString m_key, m_releases, m_program;
    QByteArray m_newer;
    // Null until show() runs and again after cleanup(). The helpers below dereference it
    // unchecked, so a test calls show() first.
    std::unique_ptr<QmlViewHarness> m_harness;

    // Replaces any earlier page, which invalidates the items, checker and panel obtained from it.
    // Tests wrap the result in QVERIFY, so a null item ends the test there.
    QQuickItem *show(const QByteArray &type, const QVariantMap &properties, const QString &language = "en",
                     const QByteArray &scheme = "dark")
    {
        // Destroyed explicitly first: assigning from make_unique alone would build the new harness
        // while the old one still existed.
        m_harness.reset();
        // Set before the harness is built, so that code reading the variable during construction
        // or loading sees this scheme.
        qputenv("TAVRIN_COLOR_SCHEME", scheme);
        m_harness = std::make_unique<QmlViewHarness>(language, QStringLiteral("Midnight Slate"));
        return m_harness->load("import Tavrin.Updates", type, properties, QSize(520, 420));
    }

    // Fetched from the current view on every call, so no pointer is kept across a second show().
    // It gives null for a page whose property holds no such checker.
    VideoReleaseChecker *checker() const { return m_harness->view->property("checker").value<VideoReleaseChecker *>(); }
    // False for a missing item as well as a hidden one. isVisible() also counts the parents, so an
    // item inside a hidden container is not shown.
    bool shown(const QString &name) const
    {
        QQuickItem *item = m_harness->find(name);
        return item && item->isVisible();
    }
    bool enabled(const QString &name) const { return m_harness->find(name)->isEnabled(); }
    QString text(const QString &name) const { return m_harness->find<QObject>(name)->property("text").toString(); }

    // Version 1 installed in the current home's install root, for an install to start from.
    QString installVersion1()
    {
        return installCurrentVersion(m_program, m_key, VideoReleaseService::installRoot(), BuildInfo::version(),
                                     BuildInfo::buildNumber());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_key = m_env.path("key.pem");
        QVERIFY(makeKey(m_key));
        // The process is given the public half of the same key that signs the packages below.
        m_server.useInThisProcess(publicKeyBase64(m_key));
        m_releases = m_env.path("served");
        QDir().mkpath(m_releases);
        m_server.setFolder(m_releases);
        m_program = writeSleeper(m_env.path("tavrin-video-downloader"));
        // Packaging takes two steps: the first builds the signed version folder from the program
        // and swap helper, the second zips it into the served folder with the server's origin. The
        // origin is why the server has to be started earlier.
        const QString v2 = package({"--program", m_program, "--swap", swapHelper(), "--key", m_key, "--out",
                                    m_env.path("v2"), "--version", "1.0.4", "--build", "40", "--folder-only"});
        QVERIFY(!package({"--zip", v2, "--out", m_releases, "--version", "1.0.4", "--build", "40", "--origin",
                          m_server.origin()}).isEmpty());
        // As published, but with the digest written in upper case: the page shows it unchanged.
        QByteArray document = readAll(m_releases + "/latest.json");
        const auto release = VideoPublicRelease::fromJson(document);
        QVERIFY(release.ok());
        // Replaces the digest in the raw bytes instead of writing the document anew, so everything
        // else stays as published; "ab12" would become "AB12".
        m_newer = document.replace(release.value().sha256.toUtf8(), release.value().sha256.toUpper().toUtf8());
        m_server.setFeed(m_newer);
    }

    // Runs after every test and data row, also when a QVERIFY returned early. The view goes first,
    // then the hooks, one of which refers to a local variable of a finished test.
    void cleanup()
    {
        m_harness.reset();
        VideoReleaseHooks::canInstallNow = nullptr;
        VideoReleaseHooks::quitForUpdate = nullptr;
        qunsetenv("TAVRIN_COLOR_SCHEME");
        m_server.holdArchives(false);
    }

    void idlePage()
    {
        QVERIFY(show("VideoReleaseSettings", {{"checkWhenShown", false}}));
        QCOMPARE(text("updatesTitle"), QStringLiteral("Updates"));
        QCOMPARE(text("runningVersion"), "Version " + BuildInfo::version());
        QVERIFY(shown("checkButton") && enabled("checkButton"));
        QVERIFY(!shown("progress"));
        QVERIFY(!shown("message")); // no empty line for an empty message
        QVERIFY(!shown("downloadButton"));
        QVERIFY(!shown("digest"));
        QVERIFY(m_harness->warnings().isEmpty());
    }

    // Showing the page checks at once; showing it again while that runs starts no second check.
    void showingThePageChecks()
    {
        m_server.setFeed(m_newer);
        // Taken before the page loads, because loading already triggers the request that is
        // counted.
        const int before = m_server.feedRequests();
        QVERIFY(show("VideoReleaseSettings", {}));
        QVERIFY(checker()->checking());
        QVERIFY(shown("progress"));
        QVERIFY(!enabled("checkButton"));
        // Hiding and showing again repeats the visibility change while the first check is still
        // running.
        m_harness->view->setVisible(false);
        m_harness->view->setVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(!checker()->checking(), 30000);
        QCOMPARE(m_server.feedRequests() - before, 1);
        QVERIFY(shown("downloadButton"));
    }

    void newerReleaseFound()
    {
        m_server.setFeed(m_newer);
        QVERIFY(show("VideoReleaseSettings", {{"checkWhenShown", false}}));
        QVERIFY(m_harness->click("checkButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!checker()->checking(), 30000);
        QCOMPARE(text("message"), QStringLiteral("Version 1.0.4"));
        QVERIFY(shown("downloadButton") && enabled("downloadButton"));
        QCOMPARE(text("downloadButton"), QStringLiteral("Download Update"));
        const QString digest = VideoPublicRelease::fromJson(m_newer).value().sha256;
        // Makes sure the digest really has upper-case letters; without one, the comparison below
        // could not reveal a change of case.
        QVERIFY(digest.contains(QRegularExpression("[A-F]")));
        QCOMPARE(text("digest"), "SHA-256 " + digest);
        QVERIFY(!shown("progress"));
        QVERIFY(m_harness->warnings().isEmpty());
    }

    // While the update is prepared both buttons are off and the indicator shows; when the hand-over is
    // refused (a download started meanwhile) the page is back to "newer found" with the failure text.
    void installing()
    {
        m_server.setFeed(m_newer);
        QVERIFY(show("VideoReleaseSettings", {{"checkWhenShown", false}}));
        QVERIFY(!installVersion1().isEmpty());
        // Points the checker at the version just installed under the harness's home instead of at
        // the test program.
        checker()->setRunningBundle(VideoReleaseService::installRoot() + "/Tavrin Video Downloader.app");
        int asked = 0;
        // Allows the first question and refuses later ones: asked becomes 1 and gives true, then 2
        // and gives false. The install can therefore start but is turned down at the hand-over.
        VideoReleaseHooks::canInstallNow = [&] { return ++asked == 1; };
        VideoReleaseHooks::quitForUpdate = [] {};
        QVERIFY(m_harness->click("checkButton"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("downloadButton"), 30000);
        // Held before the click, so the download cannot finish while the busy state is checked and
        // photographed.
        m_server.holdArchives(true);
        QVERIFY(m_harness->click("downloadButton"));
        QVERIFY(checker()->installing());
        QCOMPARE(text("message"), QStringLiteral("Downloading"));
        QVERIFY(!enabled("checkButton") && !enabled("downloadButton"));
        QVERIFY(shown("progress") && shown("digest"));
        QVERIFY(m_harness->writePng(SCREENSHOT_DIR "/updates-installing-en-dark.png"));
        m_server.holdArchives(false);
        QTRY_VERIFY_WITH_TIMEOUT(!checker()->installing(), 60000);
        QCOMPARE(text("message"), QStringLiteral("The update couldn’t be prepared."));
        QVERIFY(enabled("checkButton") && shown("downloadButton") && enabled("downloadButton"));
        QVERIFY(!shown("progress"));
        QVERIFY(m_harness->writePng(SCREENSHOT_DIR "/updates-install-failed-en-dark.png"));
    }

    // With both "Tavrin Tunnel" folders installed the row launches the first; a missing application
    // opens the apps page, and a failure to open it stays under the list.
    void companionApps()
    {
        QVERIFY(show("VideoEcosystemView", {}));
        auto *panel = m_harness->view->property("panel").value<VideoEcosystemPanel *>();
        QVERIFY(panel);
        const QString root = m_harness->home.path("Apps");
        const QString marker = m_harness->home.path("launched");
        for (const QString &name : {QStringLiteral("Tavrin Tunnel.app"), QStringLiteral("Tavrin Tunnel Warden.app")}) {
            const QString bundle = root + "/" + name;
            QDir().mkpath(bundle + "/Contents/bin");
            QVERIFY(writeAll(bundle + "/Contents/Info.json", "{\"CFBundleExecutable\":\"tunnel\"}"));
            // Each script writes its own folder name to the same marker file, which shows which of
            // the two was launched.
            QVERIFY(writeAll(bundle + "/Contents/bin/tunnel", "#!/bin/sh\necho '" + name.toUtf8() + "' > '" + marker.toUtf8() + "'\n"));
            // This replaces the whole permission set. The shell needs read access to the script as
            // well as the right to execute it.
            QFile::setPermissions(bundle + "/Contents/bin/tunnel", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        QList<QUrl> opened;
        // Records the address and reports failure, so no browser opens and the error text can be
        // tested.
        panel->setLinkOpener([&](const QUrl &url) { opened.append(url); return false; });
        panel->setInstallRoot(root);
        m_harness->settle();
        QCOMPARE(text("action:Tavrin Tunnel"), QStringLiteral("Launch"));
        QCOMPARE(text("action:Tavrin Desk Steward"), QStringLiteral("View App"));
        QCOMPARE(text("action:ZELTRA PLAY DECK"), QStringLiteral("View App"));
        QVERIFY(!shown("error"));

        QVERIFY(m_harness->click("action:Tavrin Tunnel"));
        // Polled because the script runs in its own process; the trailing newline comes from echo.
        QTRY_COMPARE(readAll(marker), QByteArray("Tavrin Tunnel.app\n"));
        QVERIFY(!shown("error"));

        QVERIFY(m_harness->click("action:ZELTRA PLAY DECK"));
        // Exactly one entry also proves that launching the installed application opened no link.
        QCOMPARE(opened, QList<QUrl>{VideoReleaseService::appsPage()});
        QTRY_VERIFY(shown("error"));
        const QUrl page = VideoReleaseService::appsPage();
        // The text leaves out the scheme: host "h" and path "/p" appear as "h/p".
        QCOMPARE(text("error"), "Couldn’t open " + page.host() + page.path() + ".");
        QVERIFY(m_harness->warnings().isEmpty());
    }

    // Gives four rows, en-dark, en-light, de-dark and de-light; the row name becomes part of each
    // picture's file name.
    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("scheme");
        for (const char *language : {"en", "de"})
            for (const char *scheme : {"dark", "light"})
                QTest::addRow("%s-%s", language, scheme) << QString(language) << QByteArray(scheme);
    }

    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, scheme);
        const QString tag = QTest::currentDataTag();
        m_server.setFeed(m_newer);
        QVERIFY(show("VideoReleaseSettings", {{"checkWhenShown", false}}, language, scheme));
        QVERIFY(m_harness->writePng(SCREENSHOT_DIR "/updates-idle-" + tag + ".png"));
        checker()->check();
        QTRY_VERIFY_WITH_TIMEOUT(shown("downloadButton"), 30000);
        QVERIFY(m_harness->writePng(SCREENSHOT_DIR "/updates-newer-" + tag + ".png"));

        // The updates page and its home are gone after this call, so the folder below is created
        // in the new home.
        QVERIFY(show("VideoEcosystemView", {}, language, scheme));
        auto *panel = m_harness->view->property("panel").value<VideoEcosystemPanel *>();
        const QString root = m_harness->home.path("Apps");
        QDir().mkpath(root + "/Tavrin Tunnel.app/Contents");
        // An empty object names no executable, which is enough here because this row is never
        // clicked.
        QVERIFY(writeAll(root + "/Tavrin Tunnel.app/Contents/Info.json", "{}"));
        panel->setLinkOpener([](const QUrl &) { return false; });
        panel->setInstallRoot(root);
        QVERIFY(m_harness->click("action:Tavrin Desk Steward"));
        QTRY_VERIFY(shown("error"));
        QVERIFY(m_harness->writePng(SCREENSHOT_DIR "/companions-" + tag + ".png"));
        QVERIFY(m_harness->warnings().isEmpty());
    }
};

// Supplies main() with the application object the views need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(UpdatesViewsTest)
#include "tst_updates_views.moc"
