// The release checker and the update download against a loopback TLS release server, with releases
// packaged at test time by scripts/package-release.sh and signed with a throwaway key.
#include "BuildInfo.h"
#include "ReleaseFixture.h"
#include "ReleaseServer.h"
#include "TestEnvironment.h"
#include "VideoReleaseBundle.h"
#include "VideoReleaseChecker.h"
#include "VideoReleaseHooks.h"
#include "VideoUpdateStaging.h"
#include "ZipWriter.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using namespace tavrin::test;

namespace {

// Drives the release checker through its two operations, checking a feed and installing what it
// announces, against a local TLS server whose feed and archives each test sets up. A test
// publishes a release or a spoiled variant, runs the checker, then compares its message, its
// state, the install root and the folder of update attempts. The key, the installed v1 and the
// pristine v2 folder are built once and shared, so tests spoil copies and leave the originals
// alone. The install hooks are process-wide and are set again around each test. Work folders stay
// on disk between tests, which makes slot order matter.
const QString UnverifiedText = QStringLiteral("The release information could not be verified.");
const QString DamagedText = QStringLiteral("The downloaded update is damaged or is not the announced release.");
const QString UnsignedText = QStringLiteral("The downloaded update is not signed by the app’s maker.");
// Prefix for a failure found while checking. The same detail text appears without it when an
// install fails, as BadReplyText does for an archive that is not found.
const QString CheckFailed = QStringLiteral("Couldn’t check for updates. ");
const QString MissingText = QStringLiteral("The data couldn’t be read because it is missing.");
const QString FormatText = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
const QString BadReplyText = QStringLiteral("The update server sent an unexpected reply.");

// A shell process started by the updater whose command line names `script`, or 0.
pid_t scriptProcess(const QString &script)
{
    // Splitting on NUL gives whole arguments, so a longer path that merely contains the script's
    // path does not match. A process that ends between the listing and the open fails to open and
    // is skipped.
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/" + entry + "/cmdline");
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains(QFile::encodeName(script)))
            return entry.toInt();
    }
    return 0;
}

} // namespace

// Qt Test runs the slots in declaration order, after initTestCase, and calls init and cleanup
// around each data row. The tests that leave a complete work folder come last, because
// badArchiveRefused expects no install.sh in any attempt.
class UpdatesServerTest : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;
    ReleaseServer m_server;
    // Signs both v1 and v2; its public half is what this process is given as the release key.
    QString m_key;
    // A valid key whose public half is never given to the checker, so a signature made with it is
    // well formed but must be refused.
    QString m_otherKey;
    QString m_root;     // the install root (~/Applications)
    QString m_app;      // v1, installed there
    QString m_releases; // what the server serves
    // Tests must not edit it: publish reads it directly and copyOfV2 clones it, so a change here
    // would spoil the later tests too.
    QString m_v2;       // a correct v2 install folder (outside the served folder)

    // Zips `folder` as version/build into the served folder and publishes its document; the document.
    QByteArray publish(const QString &folder, const QString &version = "1.0.4", const QString &build = "40")
    {
        // Packaging also leaves latest.json in the output folder, and that file becomes the feed.
        // Passing the server's origin makes the download URL point back at this server. On failure
        // an empty array is returned and the previous feed stays in place, so callers check the
        // result before going on.
        const QString zip = package({"--zip", folder, "--out", m_releases, "--version", version, "--build", build,
                                     "--origin", m_server.origin()});
        if (zip.isEmpty())
            return {};
        const QByteArray document = readAll(m_releases + "/latest.json");
        m_server.setFeed(document);
        return document;
    }

    // Publishes raw archive bytes under a name, with a document that announces them exactly.
    void publishArchive(const QByteArray &bytes, const QString &name = "Tavrin-1.0.4.zip")
    {
        // Size and digest are computed from these very bytes, so the download matches its
        // announcement and a refusal has to come from what is inside the archive.
        QVERIFY(writeAll(m_releases + "/" + name, bytes));
        m_server.setFeed("{\"version\":\"1.0.4\",\"build\":40,\"downloadURL\":\"" + m_server.origin().toUtf8()
                         + "/api/downloader/release/" + name.toUtf8() + "\",\"bytes\":" + QByteArray::number(bytes.size())
                         + ",\"sha256\":\"" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\"}");
    }

    // A copy of v2 to spoil.
    QString copyOfV2(const QString &name)
    {
        // Each caller passes its own name, because cp would otherwise merge into an earlier copy.
        // The -a flag keeps modes and links as they are, and the app folder keeps its own name
        // below the target. A failed copy gives a null string.
        const QString target = m_env.path("variants/" + name);
        QDir().mkpath(target);
        const ToolRun run = runTool("/bin/cp", {"-a", m_v2, target + "/"});
        return run.succeeded() ? target + "/" + QFileInfo(m_v2).fileName() : QString();
    }

    // The spy has to exist before check() starts, or an early signal would be missed. QVERIFY
    // returns from this helper only: a timeout is recorded as a failure, but the calling test
    // carries on.
    void check(VideoReleaseChecker &checker)
    {
        QSignalSpy finished(&checker, &VideoReleaseChecker::checkFinished);
        checker.check();
        QVERIFY(finished.wait(30000));
    }

    // Checks, then installs; the message the attempt ended with.
    QString installOutcome(VideoReleaseChecker &checker)
    {
        // A release must be known before install() can be tried. The prefix on the early return
        // keeps a failed check from passing as an expected install message.
        check(checker);
        if (!checker.hasLatest())
            return QStringLiteral("no newer release: ") + checker.message();
        QSignalSpy finished(&checker, &VideoReleaseChecker::installFinished);
        checker.install();
        // A refusal can end the attempt inside install() itself. installing() is then already
        // false, and waiting for another signal would only run into the timeout.
        if (checker.installing() && !finished.wait(60000))
            return QStringLiteral("install did not end");
        return checker.message();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_key = m_env.path("release-key.pem");
        m_otherKey = m_env.path("other-key.pem");
        QVERIFY(makeKey(m_key));
        QVERIFY(makeKey(m_otherKey));
        // From here on the checker accepts this server and the test key, so the server has to be
        // started and the key made first.
        m_server.useInThisProcess(publicKeyBase64(m_key));

        m_root = m_env.path("Applications");
        m_releases = m_env.path("served");
        QDir().mkpath(m_releases);
        m_server.setFolder(m_releases);
        const QString program = writeSleeper(m_env.path("tavrin-video-downloader"));
        // v1 takes its version and build from BuildInfo, so the installed copy agrees with what
        // the checker regards as the running release.
        m_app = installCurrentVersion(program, m_key, m_root, BuildInfo::version(), BuildInfo::buildNumber());
        QCOMPARE(m_app, m_root + "/Tavrin Video Downloader.app");
        // Only the signed folder is made here. Tests zip it later through publish, or spoil a copy
        // before zipping.
        m_v2 = package({"--program", program, "--swap", swapHelper(), "--key", m_key, "--out", m_env.path("v2"),
                        "--version", "1.0.4", "--build", "40", "--folder-only"});
        QVERIFY(!m_v2.isEmpty());
    }

    void init()
    {
        // Defaults that let an install go ahead and ignore the request to quit; a test replaces
        // the one it is about. They are restored for each data row, so a row that sets a hook to
        // null does not affect the next.
        VideoReleaseHooks::canInstallNow = [] { return true; };
        VideoReleaseHooks::quitForUpdate = [] {};
    }

    void cleanup()
    {
        // Some tests install lambdas that capture their own local variables by reference. Clearing
        // the hooks keeps a late call from reaching variables that no longer exist.
        VideoReleaseHooks::canInstallNow = nullptr;
        VideoReleaseHooks::quitForUpdate = nullptr;
    }

    void checkFeed_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path"); // requested instead of the feed when set (redirects)
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("found");
        // Builds a complete document with a plausible size and digest, so each row is wrong in one
        // respect only. ORIGIN is a placeholder that checkFeed replaces with the server's address.
        auto doc = [](const QByteArray &version, const QByteArray &build, const QByteArray &file) {
            return QByteArray("{\"version\":\"" + version + "\",\"build\":" + build + ",\"downloadURL\":\"ORIGIN/api/downloader/release/"
                              + file + "\",\"bytes\":10,\"sha256\":\"" + QByteArray(64, 'a') + "\"}");
        };
        // The version is compared before the build: 1.0.4 is offered although its build is only 1,
        // while the older 1.0.2 further down is not offered with build 99.
        QTest::newRow("newer") << doc("1.0.4", "1", "a.zip") << 200 << "" << "Version 1.0.4" << true;
        // With equal versions the build decides, so 999 counts as newer.
        QTest::newRow("same version, larger build") << doc(BuildInfo::version().toUtf8(), "999", "a.zip") << 200 << ""
                                                     << "Version " + BuildInfo::version() << true;
        QTest::newRow("the running release") << doc(BuildInfo::version().toUtf8(), BuildInfo::buildNumber().toUtf8(), "a.zip")
                                             << 200 << "" << "You’re up to date." << false;
        QTest::newRow("older") << doc("1.0.2", "99", "a.zip") << 200 << "" << "You’re up to date." << false;
        QTest::newRow("not 200") << doc("1.0.4", "1", "a.zip") << 404 << "" << CheckFailed + BadReplyText << false;
        // A missing key and a value of the wrong kind, such as build 1.5, are reported with
        // different texts, so the rows tell the two failures apart.
        QTest::newRow("missing key") << QByteArray("{\"version\":\"1.0.4\",\"build\":1}") << 200 << "" << CheckFailed + MissingText << false;
        QTest::newRow("build 1.5") << doc("1.0.4", "1.5", "a.zip") << 200 << "" << CheckFailed + FormatText << false;
        QTest::newRow("beta version") << doc("1.0-beta", "1", "a.zip") << 200 << "" << CheckFailed + UnverifiedText << false;
        QTest::newRow("pkg") << doc("1.0.4", "1", "a.pkg") << 200 << "" << CheckFailed + UnverifiedText << false;
        // The upper-case ending is refused at the check. A lower-case .dmg passes the check and is
        // turned down at install, as the disk image row of installRefusedBeforeDownloading
        // expects.
        QTest::newRow("DMG") << doc("1.0.4", "1", "a.DMG") << 200 << "" << CheckFailed + UnverifiedText << false;
        // Dropping the closing brace and adding it back after the padding keeps the JSON valid.
        // The 1,100,000 padding bytes exceed 1,048,576, so size is the only reason to refuse it.
        QTest::newRow("over 1 MiB") << QByteArray(doc("1.0.4", "1", "a.zip").chopped(1) + ",\"pad\":\"" + QByteArray(1100000, 'x') + "\"}")
                                    << 200 << "" << CheckFailed + BadReplyText << false;
        // A redirect is followed when it stays on the same scheme and host. The next two rows
        // change one of these each: localhost reaches the same machine but is another host name,
        // and http drops TLS.
        QTest::newRow("redirect on the host") << doc("1.0.4", "1", "a.zip") << 200 << "ORIGIN/api/downloader/release/feed-copy.json"
                                              << "Version 1.0.4" << true;
        QTest::newRow("redirect to another host") << doc("1.0.4", "1", "a.zip") << 200
                                                  << "LOCALHOST/api/downloader/release/feed-copy.json"
                                                  << CheckFailed + BadReplyText << false;
        QTest::newRow("redirect to http") << doc("1.0.4", "1", "a.zip") << 200 << "HTTP/api/downloader/release/feed-copy.json"
                                          << CheckFailed + BadReplyText << false;
    }

    void checkFeed()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(bool, found);
        const QString origin = m_server.origin();
        feed.replace("ORIGIN", origin.toUtf8());
        // The match is case-sensitive, so the lower-case address put in by one replacement is not
        // touched by the next. A row with an empty path stays empty and gets the feed directly.
        path.replace("ORIGIN", origin)
            .replace("LOCALHOST", QString(origin).replace("127.0.0.1", "localhost"))
            .replace("HTTP", QString(origin).replace("https:", "http:"));
        m_server.setFeed(feed, status, path);
        VideoReleaseChecker checker;
        check(checker);
        QCOMPARE(checker.message(), message);
        QCOMPARE(checker.hasLatest(), found);
        QVERIFY(!checker.checking());
    }

    void checkIgnoredWhileBusy()
    {
        // The content does not matter here, since any answer ends the check; only the number of
        // requests and signals counts.
        m_server.setFeed("{}");
        VideoReleaseChecker checker;
        // The server counts over the whole run, so the test compares the difference.
        const int before = m_server.feedRequests();
        QSignalSpy finished(&checker, &VideoReleaseChecker::checkFinished);
        checker.check();
        QVERIFY(checker.checking());
        checker.check();
        QVERIFY(finished.wait(30000));
        // The first signal ends the wait above. The pause gives a wrongly started second check
        // time to show up in both counts.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_server.feedRequests() - before, 1);
    }

    void installRefusedBeforeDownloading_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("hooks unset") << "hooks unset" << "The update can’t be installed while downloads are running.";
        QTest::newRow("downloads running") << "downloads running" << "The update can’t be installed while downloads are running.";
        QTest::newRow("no signing key") << "no key" << "This build has no release signing key, so it cannot install updates by itself.";
        QTest::newRow("disk image") << "dmg" << "This copy of the app can't update itself.";
        QTest::newRow("not in the install root") << "elsewhere" << "This copy of the app can't update itself.";
    }

    void installRefusedBeforeDownloading()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        // Every row begins with a good release on offer, so the refusal comes from the one
        // condition changed below.
        QVERIFY(!publish(m_v2).isEmpty());
        VideoReleaseChecker checker;
        checker.setRunningBundle(m_app);
        if (refusal == "hooks unset")
            VideoReleaseHooks::canInstallNow = nullptr;
        if (refusal == "downloads running")
            VideoReleaseHooks::canInstallNow = [] { return false; };
        // Kept so that it can be put back after the attempt. The skip below comes before the
        // variable is removed, so a skipped row has nothing to restore.
        const QByteArray key = qgetenv("TAVRIN_TEST_RELEASE_PUBLIC_KEY");
        if (refusal == "no key") {
            // With a key compiled in, removing the variable would not produce a build without a
            // key, so this row cannot be tested there.
            if (!QByteArray(TAVRIN_BUILD_RELEASE_KEY).isEmpty())
                QSKIP("this build carries a release key");
            qunsetenv("TAVRIN_TEST_RELEASE_PUBLIC_KEY");
        }
        if (refusal == "dmg")
            m_server.setFeed("{\"version\":\"1.0.4\",\"build\":40,\"downloadURL\":\"" + m_server.origin().toUtf8()
                             + "/api/downloader/release/a.dmg\",\"bytes\":10,\"sha256\":\"" + QByteArray(64, 'a') + "\"}");
        // A full copy of v1 outside the install root: the bundle itself is intact and only its
        // location is wrong.
        if (refusal == "elsewhere") {
            const QString copy = m_env.path("Elsewhere");
            QDir().mkpath(copy);
            QVERIFY(runTool("/bin/cp", {"-a", m_app, copy + "/"}).succeeded());
            checker.setRunningBundle(copy + "/" + QFileInfo(m_app).fileName());
        }
        const QStringList updatesBefore = entriesOf(VideoUpdateStaging::updatesDirectory());
        const QString outcome = installOutcome(checker);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the later tests without a key.
        qputenv("TAVRIN_TEST_RELEASE_PUBLIC_KEY", key);
        QCOMPARE(outcome, message);
        QVERIFY(!checker.installing());
        QVERIFY(checker.hasLatest()); // the user may try again
        if (refusal != "elsewhere")
            QCOMPARE(entriesOf(VideoUpdateStaging::updatesDirectory()), updatesBefore);
    }

    // Every spoiled archive is refused before anything outside the work folder changes, and no script
    // is written.
    void badArchiveRefused_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("message");
        QTest::newRow("one byte longer than announced") << "longer" << DamagedText;
        QTest::newRow("one byte shorter than announced") << "shorter" << DamagedText;
        QTest::newRow("wrong digest") << "digest" << DamagedText;
        QTest::newRow("dot-dot entry") << "zip:dotdot" << DamagedText;
        QTest::newRow("absolute entry") << "zip:absolute" << DamagedText;
        QTest::newRow("backslash entry") << "zip:backslash" << DamagedText;
        QTest::newRow("folder beside the app") << "zip:beside" << DamagedText;
        QTest::newRow("symbolic link inside the app") << "zip:symlink" << DamagedText;
        QTest::newRow("two apps") << "zip:two" << DamagedText;
        QTest::newRow("wrong identity") << "identity" << DamagedText;
        QTest::newRow("wrong version") << "version" << DamagedText;
        QTest::newRow("executable ../x") << "executable" << DamagedText;
        QTest::newRow("file outside the manifest") << "extra" << DamagedText;
        QTest::newRow("changed file, recomputed digest") << "recomputed" << UnsignedText;
        QTest::newRow("another key's signature") << "other key" << UnsignedText;
        QTest::newRow("archive not found on the host") << "redirect" << BadReplyText;
    }

    void badArchiveRefused()
    {
        QFETCH(QString, spoil);
        QFETCH(QString, message);
        // Row names contain spaces and even "../x", so a hash of the name gives a plain number
        // that is usable as a folder name and repeats from run to run.
        const QString folder = copyOfV2(QString::number(QTest::currentDataTag() ? qHash(QString(QTest::currentDataTag())) : 0));
        QVERIFY(!folder.isEmpty());
        const QString name = QFileInfo(folder).fileName();
        // The archive is genuine and properly signed; only the announcement is altered. An archive
        // of 5000 bytes is announced as 4999 for "longer" and as 5001 for "shorter".
        if (spoil == "longer" || spoil == "shorter" || spoil == "digest") {
            QByteArray document = publish(folder);
            QVERIFY(!document.isEmpty());
            const auto release = VideoPublicRelease::fromJson(document);
            QVERIFY(release.ok());
            VideoPublicRelease changed = release.value();
            if (spoil == "longer")
                changed.bytes -= 1; // the archive is one byte longer than announced
            else if (spoil == "shorter")
                changed.bytes += 1;
            else
                changed.sha256 = QString(64, QLatin1Char('0'));
            m_server.setFeed(changed.toJsonText());
        } else if (spoil.startsWith("zip:")) {
            // Each archive begins with a proper app folder and its Info.json, then gets one bad
            // entry. publishArchive announces it exactly, so size and digest cannot be the cause
            // of the refusal.
            const QByteArray info = readAll(folder + "/Contents/Info.json");
            ZipWriter zip;
            zip.addDirectory(name + "/");
            zip.addFile(name + "/Contents/Info.json", info);
            // The first ".." leaves the app folder and the second leaves the folder being
            // extracted into, so the file would land outside it.
            if (spoil == "zip:dotdot")
                zip.addFile(name + "/../../escaped", "x");
            else if (spoil == "zip:absolute")
                zip.addFile("/tmp/" + name + "/x", "x");
            else if (spoil == "zip:backslash")
                zip.addFile(name + "/Contents\\x", "x");
            else if (spoil == "zip:beside")
                zip.addFile("__MACOSX/" + name + "/x", "x");
            else if (spoil == "zip:symlink")
                zip.addSymlink(name + "/Contents/link", "Info.json");
            else if (spoil == "zip:two")
                zip.addFile("Second.app/Contents/Info.json", info);
            publishArchive(zip.archive());
        } else {
            const QString infoPath = folder + "/Contents/Info.json";
            QByteArray info = readAll(infoPath);
            // These edits change what the bundle says about itself. It is signed again below, so
            // the signature is good and the refusal has to come from the values.
            if (spoil == "identity")
                QVERIFY(writeAll(infoPath, info.replace("Tavrin.VideoDownloader", "Tavrin.Other")));
            else if (spoil == "version")
                QVERIFY(writeAll(infoPath, info.replace("\"1.0.4\"", "\"1.0.5\"")));
            else if (spoil == "executable")
                QVERIFY(writeAll(infoPath, info.replace("\"tavrin-video-downloader\"", "\"../x\"")));
            // The two excluded cases need the old manifest and signature, since signing again
            // would cover their change. The result is tested with isNull, so an empty but non-null
            // answer counts as success.
            if (spoil != "recomputed" && spoil != "extra")
                QVERIFY(!package({"--sign", folder, "--key", spoil == "other key" ? m_otherKey : m_key}).isNull());
            // Written after the signing step and not listed in the manifest, while all listed
            // files still match their digests.
            if (spoil == "extra")
                QVERIFY(writeAll(folder + "/Contents/extra.txt", "not listed"));
            // The manifest is brought into line with the replaced program, so the file digests
            // agree again. Only the signature over the old manifest can reveal the change, hence
            // UnsignedText and not DamagedText.
            if (spoil == "recomputed") {
                const QString program = folder + "/Contents/bin/tavrin-video-downloader";
                const QByteArray before = QCryptographicHash::hash(readAll(program), QCryptographicHash::Sha256).toHex();
                QVERIFY(writeAll(program, "#!/bin/sh\necho replaced\n"));
                const QByteArray after = QCryptographicHash::hash(readAll(program), QCryptographicHash::Sha256).toHex();
                QByteArray manifest = readAll(folder + "/Contents/MANIFEST");
                QVERIFY(manifest.contains(before));
                QVERIFY(writeAll(folder + "/Contents/MANIFEST", manifest.replace(before, after)));
            }
            QVERIFY(!publish(folder).isEmpty());
            // The announcement stays correct apart from the file name in the URL, which now names
            // an archive the server does not have.
            if (spoil == "redirect") {
                QByteArray document = readAll(m_releases + "/latest.json");
                const QString zipName = VideoPublicRelease::fromJson(document).value().downloadURL.fileName();
                m_server.setFeed(document.replace(zipName.toUtf8(), "missing.zip"));
            }
        }

        // Taken just before the attempt, so that any file added to or removed from the install
        // root shows up afterwards.
        const QStringList rootBefore = entriesOf(m_root);
        VideoReleaseChecker checker;
        checker.setRunningBundle(m_app);
        bool quitAsked = false;
        VideoReleaseHooks::quitForUpdate = [&] { quitAsked = true; };
        const QString outcome = installOutcome(checker);
        if (spoil == "redirect")
            QCOMPARE(outcome, BadReplyText); // a 404 from the release host
        else
            QCOMPARE(outcome, message);
        QVERIFY(!quitAsked);
        QCOMPARE(entriesOf(m_root), rootBefore);
        QCOMPARE(VideoBundleInfo::read(m_app)->version, BuildInfo::version());
        // This covers every attempt on disk, those of earlier rows included. A test that leaves an
        // install.sh behind would make it fail if it ran first.
        for (const QString &attempt : entriesOf(VideoUpdateStaging::updatesDirectory()))
            QVERIFY2(!QFileInfo::exists(VideoUpdateStaging::updatesDirectory() + "/" + attempt + "/install.sh"), qPrintable(attempt));
    }

    // A download that starts while the update is prepared stops the hand-over after the work folder is
    // complete; nothing is launched.
    void hooksFalseAtLaunch()
    {
        QVERIFY(!publish(m_v2).isEmpty());
        int asked = 0;
        bool quitAsked = false;
        // The hook is asked once when the install begins and once more just before the launch.
        // Answering true only to the first call puts the refusal at the last possible moment.
        VideoReleaseHooks::canInstallNow = [&] { return ++asked == 1; };
        VideoReleaseHooks::quitForUpdate = [&] { quitAsked = true; };
        VideoReleaseChecker checker;
        checker.setRunningBundle(m_app);
        const QStringList before = entriesOf(VideoUpdateStaging::updatesDirectory());
        QCOMPARE(installOutcome(checker), QStringLiteral("The update couldn’t be prepared."));
        QCOMPARE(asked, 2);
        QVERIFY(!quitAsked);
        // Earlier tests may have left attempts behind, so their names are removed and exactly one
        // new folder must remain.
        QStringList after = entriesOf(VideoUpdateStaging::updatesDirectory());
        for (const QString &old : before)
            after.removeAll(old);
        QCOMPARE(after.size(), 1);
        const QString work = VideoUpdateStaging::updatesDirectory() + "/" + after.first();
        // Each attempt gets a folder named by a UUID in upper case.
        QVERIFY(QUuid::fromString(after.first()).isNull() == false);
        QCOMPARE(after.first(), after.first().toUpper());
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(work).constData(), &status), 0);
        // The mask keeps just the permission bits: the work folder is open to its owner alone.
        QCOMPARE(status.st_mode & 0777, 0700u);
        // There is no install.log in the list. The script creates that file with its first
        // command, so its absence also shows that the script has not run.
        QCOMPARE(entriesOf(work), (QStringList{"install.sh", "release.zip", "stage"}));
        QCOMPARE(entriesOf(work + "/stage"), QStringList{"Tavrin Video Downloader.app"});
        QVERIFY(readAll(work + "/install.sh").startsWith("#!/bin/sh\nexec >'" + QFile::encodeName(work) + "/install.log' 2>&1\n"));
        QVERIFY(scriptProcess(work + "/install.sh") == 0);
    }

    // The whole way: the script is started detached with this process's id, and the program is asked to
    // quit. (The script's own run is tested with the real program elsewhere; here it is stopped.)
    void installLaunchesScriptAndQuits()
    {
        QVERIFY(!publish(m_v2).isEmpty());
        bool quitAsked = false;
        VideoReleaseHooks::quitForUpdate = [&] { quitAsked = true; };
        VideoReleaseChecker checker;
        checker.setRunningBundle(m_app);
        check(checker);
        QVERIFY(checker.hasLatest());
        QSignalSpy installing(&checker, &VideoReleaseChecker::installingChanged);
        checker.install();
        QVERIFY(checker.installing());
        QCOMPARE(checker.message(), QStringLiteral("Downloading"));
        // An install blocks a new check just as a running check does, which keeps the chosen
        // release from changing midway.
        checker.check(); // ignored while installing
        QVERIFY(!checker.checking());
        // The quit hook is the sign of success here: it is called after the script has been
        // started, so the process can be looked for right away.
        QTRY_VERIFY_WITH_TIMEOUT(quitAsked, 60000);
        QVERIFY(!checker.installing());
        // A successful hand-over leaves the progress text in place, because the program is about
        // to quit.
        QCOMPARE(checker.message(), QStringLiteral("Downloading"));

        QString script;
        // The attempt from hooksFalseAtLaunch may also hold an install.sh, so the right one is
        // picked by having a running process.
        for (const QString &attempt : entriesOf(VideoUpdateStaging::updatesDirectory()))
            if (const QString s = VideoUpdateStaging::updatesDirectory() + "/" + attempt + "/install.sh"; scriptProcess(s))
                script = s;
        QVERIFY2(!script.isEmpty(), "no running install script");
        const pid_t pid = scriptProcess(script);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        // Only the first three arguments are compared. The third is this process's id, which the
        // script is given so that it knows which program it is replacing.
        QCOMPARE(cmdline.readAll().split('\0').mid(0, 3),
                 (QList<QByteArray>{"/bin/sh", QFile::encodeName(script), QByteArray::number(::getpid())}));
        ::kill(pid, SIGKILL);
    }
};

// Runs the tests on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(UpdatesServerTest)
#include "tst_updates_server.moc"
