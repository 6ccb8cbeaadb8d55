// Rules of the updater that need no server: the release document, version order, archive listings,
// the install script's text, signed manifests, install folders, the tool store and the companion apps.
#include "ReleaseFixture.h"
#include "TestEnvironment.h"
#include "ToolStore.h"
#include "VideoEcosystemApps.h"
#include "VideoInstallScript.h"
#include "VideoPublicRelease.h"
#include "VideoReleaseBundle.h"
#include "VideoReleaseManifest.h"
#include "VideoReleaseService.h"
#include "VideoUpdateStaging.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrin::test;

namespace {

const QString Digest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

VideoPublicRelease goodRelease()
{
    VideoPublicRelease release;
    release.version = QStringLiteral("1.0.4");
    release.build = 40;
    release.downloadURL = QUrl(QStringLiteral("https://releases.test/api/downloader/release/Tavrin-1.0.4.zip"));
    release.bytes = 1234;
    release.sha256 = Digest;
    return release;
}

void writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writeAll(path, bytes));
    if (permissions)
        QFile::setPermissions(path, permissions);
}

} // namespace

class UpdatesRulesTest : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        qputenv("TAVRIN_TEST_RELEASE_ORIGIN", "https://releases.test");
    }

    void validate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as published") << QString() << QVariant() << true;
        QTest::newRow("upper-case digest") << "sha256" << QVariant(Digest.toUpper()) << true;
        QTest::newRow("odd dots pass") << "version" << QVariant(".1..2.") << true;
        QTest::newRow("disk image") << "downloadURL" << QVariant("https://releases.test/api/downloader/release/a.dmg") << true;
        QTest::newRow("empty version") << "version" << QVariant("") << false;
        QTest::newRow("version with a letter") << "version" << QVariant("1.0b") << false;
        QTest::newRow("version with a hyphen") << "version" << QVariant("1.0-beta") << false;
        QTest::newRow("build 0") << "build" << QVariant(0) << false;
        QTest::newRow("bytes 0") << "bytes" << QVariant(0) << false;
        QTest::newRow("short digest") << "sha256" << QVariant(Digest.left(63)) << false;
        QTest::newRow("digest not hex") << "sha256" << QVariant(Digest.left(63) + "g") << false;
        QTest::newRow("http") << "downloadURL" << QVariant("http://releases.test/api/downloader/release/a.zip") << false;
        QTest::newRow("other host") << "downloadURL" << QVariant("https://evil.test/api/downloader/release/a.zip") << false;
        QTest::newRow("user name") << "downloadURL" << QVariant("https://me@releases.test/api/downloader/release/a.zip") << false;
        QTest::newRow("other path") << "downloadURL" << QVariant("https://releases.test/files/a.zip") << false;
        QTest::newRow("DMG") << "downloadURL" << QVariant("https://releases.test/api/downloader/release/a.DMG") << false;
        QTest::newRow("pkg") << "downloadURL" << QVariant("https://releases.test/api/downloader/release/a.pkg") << false;
        QTest::newRow("no extension") << "downloadURL" << QVariant("https://releases.test/api/downloader/release/a") << false;
    }

    void validate()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, valid);
        VideoPublicRelease release = goodRelease();
        if (field == "version")
            release.version = value.toString();
        else if (field == "build")
            release.build = value.toLongLong();
        else if (field == "bytes")
            release.bytes = value.toLongLong();
        else if (field == "sha256")
            release.sha256 = value.toString();
        else if (field == "downloadURL")
            release.downloadURL = QUrl(value.toString());
        const auto failure = release.validate();
        QCOMPARE(!failure.has_value(), valid);
        if (failure)
            QCOMPARE(failure->description(), QStringLiteral("The release information could not be verified."));
    }

    void isNewer_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<qint64>("releaseBuild");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<qint64>("installedBuild");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.0.10 after 1.0.9") << "1.0.10" << 1LL << "1.0.9" << 99LL << true;
        QTest::newRow("1.0.9 before 1.0.10") << "1.0.9" << 99LL << "1.0.10" << 1LL << false;
        QTest::newRow("same version and build") << "1.0.10" << 5LL << "1.0.10" << 5LL << false;
        QTest::newRow("same version, larger build") << "1.0.3" << 37LL << "1.0.3" << 36LL << true;
        QTest::newRow("same version, smaller build") << "1.0.3" << 35LL << "1.0.3" << 36LL << false;
        QTest::newRow("leading zeros do not count") << "1.0.010" << 1LL << "1.0.9" << 1LL << true;
        QTest::newRow("equal with leading zeros, build decides") << "1.02" << 2LL << "1.2" << 1LL << true;
        QTest::newRow("longer text after a prefix") << "1.0.3.1" << 1LL << "1.0.3" << 36LL << true;
        QTest::newRow("major step") << "2" << 1LL << "1.99.99" << 99LL << true;
    }

    void isNewer()
    {
        QFETCH(QString, release);
        QFETCH(qint64, releaseBuild);
        QFETCH(QString, installed);
        QFETCH(qint64, installedBuild);
        QFETCH(bool, newer);
        VideoPublicRelease value = goodRelease();
        value.version = release;
        value.build = releaseBuild;
        QCOMPARE(value.isNewer(installed, installedBuild), newer);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        const QByteArray url = "\"https://releases.test/api/downloader/release/a.zip\"";
        const QByteArray digest = "\"" + Digest.toLatin1() + "\"";
        QTest::newRow("complete, extra key ignored")
            << QByteArray("{\"version\":\"1.0.4\",\"build\":40,\"downloadURL\":" + url + ",\"bytes\":9,\"sha256\":" + digest + ",\"notes\":1}") << true;
        QTest::newRow("missing build")
            << QByteArray("{\"version\":\"1.0.4\",\"downloadURL\":" + url + ",\"bytes\":9,\"sha256\":" + digest + "}") << false;
        QTest::newRow("build 1.5")
            << QByteArray("{\"version\":\"1.0.4\",\"build\":1.5,\"downloadURL\":" + url + ",\"bytes\":9,\"sha256\":" + digest + "}") << false;
        QTest::newRow("build as text")
            << QByteArray("{\"version\":\"1.0.4\",\"build\":\"40\",\"downloadURL\":" + url + ",\"bytes\":9,\"sha256\":" + digest + "}") << false;
        QTest::newRow("version as number")
            << QByteArray("{\"version\":1.04,\"build\":40,\"downloadURL\":" + url + ",\"bytes\":9,\"sha256\":" + digest + "}") << false;
        QTest::newRow("address not a URL")
            << QByteArray("{\"version\":\"1.0.4\",\"build\":40,\"downloadURL\":\"not a url\",\"bytes\":9,\"sha256\":" + digest + "}") << false;
        QTest::newRow("null bytes")
            << QByteArray("{\"version\":\"1.0.4\",\"build\":40,\"downloadURL\":" + url + ",\"bytes\":null,\"sha256\":" + digest + "}") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("cut off") << QByteArray("{\"version\":\"1.0.4\",") << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const auto result = VideoPublicRelease::fromJson(json);
        QCOMPARE(result.ok(), decodes);
        if (!decodes)
            QVERIFY(!result.error().description().isEmpty());
    }

    void jsonKeepsFieldOrder()
    {
        const VideoPublicRelease release = goodRelease();
        const QByteArray text = release.toJsonText();
        QCOMPARE(text, QByteArray("{\"version\":\"1.0.4\",\"build\":40,\"downloadURL\":"
                                  "\"https://releases.test/api/downloader/release/Tavrin-1.0.4.zip\",\"bytes\":1234,"
                                  "\"sha256\":\"" + Digest.toLatin1() + "\"}"));
        const auto back = VideoPublicRelease::fromJson(text);
        QVERIFY(back.ok());
        QCOMPARE(back.value(), release);
    }

    void safeListing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("safe");
        QTest::newRow("one bundle") << QStringList{"Foo.app/", "Foo.app/Contents/Info.json"} << true;
        QTest::newRow("doubled slashes") << QStringList{"Foo.app//Contents"} << true;
        QTest::newRow("dot-dot inside") << QStringList{"Foo.app/../../x"} << false;
        QTest::newRow("absolute") << QStringList{"/Foo.app/x"} << false;
        QTest::newRow("backslash") << QStringList{"Foo.app/a\\b"} << false;
        QTest::newRow("resource folder beside") << QStringList{"Foo.app/x", "__MACOSX/Foo.app/x"} << false;
        QTest::newRow("no component") << QStringList{"/"} << false;
        QTest::newRow("empty list") << QStringList{} << false;
        QStringList many;
        for (int i = 0; i < 49999; ++i)
            many.append(QStringLiteral("Foo.app/%1").arg(i));
        QTest::newRow("49,999 entries") << many << true;
        many.append(QStringLiteral("Foo.app/last"));
        QTest::newRow("50,000 entries") << many << false;
    }

    void safeListing()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, safe);
        QCOMPARE(VideoUpdateStaging::isSafeArchiveListing(names), safe);
    }

    void splitLinesAtEveryBreak()
    {
        const QString text = QStringLiteral("a\nb\r\nc\x0b" "d\x0c" "e") + QChar(0x85) + "f" + QChar(0x2028) + "g"
            + QChar(0x2029) + "h\n\n";
        QCOMPARE(VideoUpdateStaging::splitLines(text), (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
    }

    // The apostrophe survives the shell: each assignment of the script, run by sh, yields the path itself.
    void scriptQuotesPathsWithApostrophes()
    {
        VideoInstallScript::Inputs inputs;
        inputs.app = QStringLiteral("/home/O'Brien/Applications/Tavrin Video Downloader.app");
        inputs.source = QStringLiteral("/home/O'Brien/.local/share/Tavrin Video Downloader/Updates/AB-12/stage/Tavrin Video Downloader.app");
        inputs.workFolder = QStringLiteral("/home/O'Brien/.local/share/Tavrin Video Downloader/Updates/AB-12");
        inputs.executable = QStringLiteral("it's-new");
        inputs.runningExecutable = QStringLiteral("tavrin-video-downloader");
        const QStringList lines = VideoInstallScript::makeInstallScript(inputs).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("#!/bin/sh"));
        QCOMPARE(lines.at(1), QStringLiteral("exec >'/home/O'\\''Brien/.local/share/Tavrin Video Downloader/Updates/AB-12/install.log' 2>&1"));
        QCOMPARE(lines.at(2), QStringLiteral("app='/home/O'\\''Brien/Applications/Tavrin Video Downloader.app'"));
        QCOMPARE(lines.last(), QStringLiteral("# Retain archive, log and old app for recovery; no user state is removed."));

        const QString probe = lines.mid(2, 4).join('\n') + "\nprintf '%s\\n' \"$app\" \"$source\" \"$staged\" \"$backup\"\n";
        const ToolRun run = runTool("/bin/sh", {"-c", probe});
        QVERIFY2(run.succeeded(), qPrintable(run.describe()));
        QCOMPARE(QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts),
                 (QStringList{inputs.app, inputs.source,
                              "/home/O'Brien/Applications/.Tavrin-update-AB-12.app",
                              "/home/O'Brien/Applications/.Tavrin Video Downloader.previous-AB-12.app"}));
        // The new program's start and the check of its process name it quoted too.
        QVERIFY(lines.contains("/usr/bin/setsid -f \"$app\"/Contents/bin/'it'\\''s-new' || restore"));
        QVERIFY(lines.contains("  [ \"$(/usr/bin/readlink \"$exe\" 2>/dev/null)\" = "
                               "'/home/O'\\''Brien/Applications/Tavrin Video Downloader.app/Contents/bin/it'\\''s-new' ] && { found=1; break; }"));
        const ToolRun syntax = runTool("/bin/sh", {"-n", "-c", lines.join('\n')});
        QVERIFY2(syntax.succeeded(), qPrintable(syntax.describe()));
    }

    void manifestParse_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<int>("entries"); // -1: refused
        const QByteArray d = Digest.toLatin1();
        QTest::newRow("text and binary mode") << QByteArray(d + "  Contents/a\n" + d.toUpper() + " *Contents/b c\n") << 2;
        QTest::newRow("no final line feed") << QByteArray(d + "  Contents/a") << -1;
        QTest::newRow("one space") << QByteArray(d + " Contents/a\n") << -1;
        QTest::newRow("dot-dot") << QByteArray(d + "  Contents/../x\n") << -1;
        QTest::newRow("absolute") << QByteArray(d + "  /etc/passwd\n") << -1;
        QTest::newRow("escaped name") << QByteArray("\\" + d + "  Contents/a\\nb\n") << -1;
        QTest::newRow("lists itself") << QByteArray(d + "  Contents/MANIFEST\n") << -1;
        QTest::newRow("twice") << QByteArray(d + "  a\n" + d + "  a\n") << -1;
        QTest::newRow("empty line") << QByteArray(d + "  a\n\n") << -1;
        QTest::newRow("short digest") << QByteArray(d.left(63) + "  a\n") << -1;
    }

    void manifestParse()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(int, entries);
        const auto parsed = VideoReleaseManifest::parse(manifest);
        QCOMPARE(parsed ? int(parsed->size()) : -1, entries);
    }

    // A signed folder, then one change after signing; each must be refused with its kind.
    void manifestFolder_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("kind"); // -1: accepted
        using Kind = VideoReleaseError::Kind;
        QTest::newRow("as signed") << "none" << -1;
        QTest::newRow("file outside the manifest") << "extra file" << int(Kind::CannotDecodeContentData);
        QTest::newRow("changed file") << "changed file" << int(Kind::CannotDecodeContentData);
        QTest::newRow("changed file, recomputed digest") << "recomputed digest" << int(Kind::SecureConnectionFailed);
        QTest::newRow("another key's signature") << "other key" << int(Kind::SecureConnectionFailed);
        QTest::newRow("no signature") << "no signature" << int(Kind::CannotDecodeContentData);
        QTest::newRow("listed file missing") << "missing file" << int(Kind::CannotDecodeContentData);
        QTest::newRow("symbolic link") << "symlink" << int(Kind::CannotDecodeContentData);
        QTest::newRow("set-user-id file") << "setuid" << int(Kind::CannotDecodeContentData);
        QTest::newRow("named pipe") << "fifo" << int(Kind::CannotDecodeContentData);
        QTest::newRow("signed symbolic link") << "signed symlink" << int(Kind::CannotDecodeContentData);
    }

    void manifestFolder()
    {
        QFETCH(QString, change);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem"), otherKey = dir.filePath("other.pem");
        QVERIFY(makeKey(key));
        QVERIFY(makeKey(otherKey));
        const QString app = dir.filePath("Tavrin Video Downloader.app");
        writeFile(app + "/Contents/Info.json", "{}");
        writeFile(app + "/Contents/bin/program", "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        writeFile(app + "/Contents/share/notes.txt", "notes\n");
        if (change == "signed symlink")
            QVERIFY(QFile::link("notes.txt", app + "/Contents/share/link"));
        QVERIFY(!package({"--sign", app, "--key", change == "other key" ? otherKey : key}).isNull());
        const QString notes = app + "/Contents/share/notes.txt";
        if (change == "extra file")
            writeFile(app + "/Contents/share/extra", "x");
        else if (change == "changed file")
            writeFile(notes, "changed\n");
        else if (change == "recomputed digest") {
            writeFile(notes, "changed\n");
            QByteArray manifest = readAll(app + "/Contents/MANIFEST");
            manifest.replace(QCryptographicHash::hash("notes\n", QCryptographicHash::Sha256).toHex(),
                             QCryptographicHash::hash("changed\n", QCryptographicHash::Sha256).toHex());
            writeFile(app + "/Contents/MANIFEST", manifest);
        } else if (change == "no signature")
            QVERIFY(QFile::remove(app + "/Contents/MANIFEST.sig"));
        else if (change == "missing file")
            QVERIFY(QFile::remove(notes));
        else if (change == "symlink")
            QVERIFY(QFile::link("/etc/passwd", app + "/Contents/share/passwd"));
        else if (change == "setuid")
            QCOMPARE(::chmod(QFile::encodeName(app + "/Contents/bin/program").constData(), 04755), 0);
        else if (change == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(app + "/Contents/pipe").constData(), 0600), 0);

        const QByteArray publicKey = QByteArray::fromBase64(publicKeyBase64(key));
        QCOMPARE(publicKey.size(), 32);
        const auto failure = VideoReleaseManifest::verifyFolder(app, publicKey);
        QCOMPARE(failure ? int(failure->kind()) : -1, kind);
    }

    void installFolderOfExecutable()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath("Tavrin Video Downloader.app");
        writeFile(app + "/Contents/bin/tavrin-video-downloader", "x");
        QCOMPARE(VideoReleaseBundle::bundleOfExecutable(app + "/Contents/bin/tavrin-video-downloader"), std::nullopt);
        writeFile(app + "/Contents/Info.json",
                  "{\"CFBundleIdentifier\":\"Tavrin.VideoDownloader\",\"CFBundleShortVersionString\":\"1.0.3\","
                  "\"CFBundleVersion\":\"36\",\"CFBundleExecutable\":\"tavrin-video-downloader\"}");
        QCOMPARE(VideoReleaseBundle::bundleOfExecutable(app + "/Contents/bin/tavrin-video-downloader"), std::optional(app));
        QCOMPARE(VideoReleaseBundle::bundleOfExecutable(dir.filePath("build/bin/tavrin-video-downloader")), std::nullopt);
        QCOMPARE(VideoReleaseBundle::bundleOfExecutable("/usr/bin/tavrin-video-downloader"), std::nullopt);
        const auto info = VideoBundleInfo::read(app);
        QVERIFY(info);
        QCOMPARE(info->identifier, QStringLiteral("Tavrin.VideoDownloader"));
        QCOMPARE(info->build, QStringLiteral("36"));
        QCOMPARE(info->executable, QStringLiteral("tavrin-video-downloader"));
        // The test program itself runs from a build tree, which cannot update itself.
        QCOMPARE(VideoReleaseBundle::runningBundle(), std::nullopt);
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("program") << "tavrin-video-downloader" << true;
        QTest::newRow("with apostrophe and space") << "it's new" << true;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("dot-dot") << ".." << false;
        QTest::newRow("subfolder") << "sub/x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("line feed") << "a\nb" << false;
    }

    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(VideoReleaseBundle::isPlainFileName(name), plain);
    }

    void toolStoreStartsSwitchedOff()
    {
        ToolStore store;
        QVERIFY(store.tools().isEmpty());
        QCOMPARE(store.hostUpdateState(), HostUpdateFlowState{});
        QCOMPARE(store.hostUpdateState().state, HostUpdateFlowState::Case::Idle);
        QCOMPARE(store.catalogError(),
                 QStringLiteral("Manual Beta: online catalogs, package installation, and in-app updates are disabled."));
        QCOMPARE(store.appSupport(), m_env.path(".local/share/Tavrin"));
        QVERIFY(!QFileInfo::exists(store.appSupport())); // computing the folder creates nothing
        QCOMPARE(&ToolStore::shared(), &ToolStore::shared());
    }

    void toolStoreFolders_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("folder");
        QTest::newRow("this app") << "Tavrin.VideoDownloader" << ".local/share/Tavrin";
        QTest::newRow("none") << "" << ".local/share/Tavrin";
        QTest::newRow("staging") << "a.staging.b" << ".local/share/Tavrin-Development/a.staging.b";
        QTest::newRow("isolated GUI") << "x.isolatedgui" << ".local/share/Tavrin-Development/x.isolatedgui";
        QTest::newRow("manual beta") << "x.manualbeta.y" << ".local/share/Tavrin-Development/x.manualbeta.y";
        QTest::newRow("marker needs its dots") << "x.stagingy" << ".local/share/Tavrin";
        QTest::newRow("case-sensitive") << "x.STAGING.y" << ".local/share/Tavrin";
    }

    void toolStoreFolders()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, folder);
        QCOMPARE(ToolStore::supportDirectory(identifier), m_env.path(folder));
    }

    void toolStoreErrors()
    {
        using Case = ToolStoreError::Case;
        QCOMPARE((ToolStoreError{Case::FixtureCatalogRejected, ""}.description()),
                 QStringLiteral("The disposable fixture catalog was rejected: ."));
        QCOMPARE((ToolStoreError{Case::FixtureCatalogRejected, "bad sig"}.description()),
                 QStringLiteral("The disposable fixture catalog was rejected: bad sig."));
        QCOMPARE((ToolStoreError{Case::RollbackFailed, "kept the old copy"}.description()), QStringLiteral("kept the old copy"));
        QCOMPARE((ToolStoreError{Case::InvalidPackage, {}}.description()),
                 QStringLiteral("This tool package is incomplete or incompatible with this computer."));
    }

    // The handlers act only on tasks the store started; one is planted here to see them work.
    void toolStoreHandlers()
    {
        ToolStore store;
        CatalogTool tool;
        tool.id = QStringLiteral("clipper");
        store.pendingEntries.insert(7, tool);
        store.pendingTasks.insert(7);
        store.downloadProgress(8, 10, 10, 100); // not the store's task
        QVERIFY(store.progress().isEmpty());
        store.downloadProgress(7, 10, 25, 100);
        QCOMPARE(store.progress().value("clipper"), 0.25);

        const QString temporary = m_env.path("download.tmp");
        writeFile(temporary, "zip");
        store.finishDownload(7, QUrl("https://releases.test/api/tools/clipper.zip"), temporary);
        QCOMPARE(store.outcomes().value("clipper"), QStringLiteral("Download verified. Checking package identity and signature…"));
        QVERIFY(store.installing().contains("clipper"));
        const QString staged = store.pendingDownloads.value(7);
        QVERIFY(staged.startsWith(m_env.path(".local/share/Tavrin/ToolStaging/clipper-")));
        QVERIFY(QFileInfo::exists(staged));
        QTRY_COMPARE(store.failures().value("clipper"), QStringLiteral("Software installation is disabled in this isolated GUI build."));
        QVERIFY(!QFileInfo::exists(staged));
        QVERIFY(store.pendingEntries.isEmpty() && store.pendingDownloads.isEmpty() && store.pendingTasks.isEmpty());
        QVERIFY(store.installing().isEmpty() && store.progress().isEmpty());

        store.pendingEntries.insert(9, tool);
        writeFile(temporary, "zip");
        store.finishDownload(9, QUrl("https://elsewhere.test/clipper.zip"), temporary);
        QCOMPARE(store.failures().value("clipper"), QStringLiteral("This tool package is incomplete or incompatible with this computer."));
        store.pendingEntries.insert(10, tool);
        store.downloadFailed(10, QStringLiteral("The network connection was lost."));
        QCOMPARE(store.failures().value("clipper"), QStringLiteral("Download failed: The network connection was lost."));
    }

    void toolRecordsJson()
    {
        const QJsonObject installed{{"id", "clipper"}, {"name", "Clipper"}, {"version", "2.1"}, {"fileSize", 2048},
                                    {"installedAt", "2026-12-17T10:00:00.000Z"}, {"bundleRelativePath", "Clipper.app"}};
        const auto record = InstalledToolRecord::fromJson(installed);
        QVERIFY(record);
        QCOMPARE(record->fileSize, 2048);
        QCOMPARE(InstalledToolRecord::fromJson(record->toJson()), record);
        QJsonObject broken = installed;
        broken.remove("version");
        QVERIFY(!InstalledToolRecord::fromJson(broken));
        const QJsonObject document{{"applicationID", "a"}, {"version", "1"}, {"build", "2"}, {"minimumMacOSVersion", "13"},
                                   {"architectures", QJsonArray{"x86_64"}}, {"downloadURL", QJsonValue::Null},
                                   {"distributionStatus", "beta"}, {"codeSigning", QJsonObject{{"notarized", false}}}};
        const auto release = AppReleaseDocument::fromJson(document);
        QVERIFY(release);
        QVERIFY(!release->downloadURL && !release->sha256 && !release->codeSigning.teamID);
    }

    void companionRows()
    {
        const QString root = m_env.path("Apps");
        writeFile(root + "/Tavrin Tunnel Warden.app/Contents/Info.json", "{}");
        QDir().mkpath(root + "/Tavrin Desk Steward.app/Contents"); // named like one, but no Info.json
        const auto &apps = VideoEcosystemApp::all();
        QCOMPARE(apps.size(), 3);
        QCOMPARE(apps[1].installedURL(root), std::optional(root + "/Tavrin Tunnel Warden.app"));
        writeFile(root + "/Tavrin Tunnel.app/Contents/Info.json", "{}");
        QCOMPARE(apps[1].installedURL(root), std::optional(root + "/Tavrin Tunnel.app"));
        QCOMPARE(apps[0].installedURL(root), std::nullopt);
        QCOMPARE(apps[2].installedURL(root), std::nullopt);
    }

    void companionActions()
    {
        const QString root = m_env.path("Actions");
        const QString marker = m_env.path("launched");
        writeFile(root + "/Zeltra Play Deck.app/Contents/Info.json", "{\"CFBundleExecutable\":\"deck\"}");
        writeFile(root + "/Zeltra Play Deck.app/Contents/bin/deck", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n",
                  QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        writeFile(root + "/Tavrin Tunnel.app/Contents/Info.json", "{\"CFBundleExecutable\":\"../../evil\"}");

        VideoEcosystemPanel panel;
        panel.setInstallRoot(root);
        QList<QUrl> opened;
        panel.setLinkOpener([&](const QUrl &url) { opened.append(url); return false; });
        const QVariantList rows = panel.apps();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toMap().value("buttonTitle"), QVariant("View App"));
        QCOMPARE(rows[2].toMap().value("buttonTitle"), QVariant("Launch"));

        panel.activate("ZELTRA PLAY DECK");
        QTRY_VERIFY(QFileInfo::exists(marker));
        QCOMPARE(panel.error(), QString());

        panel.activate("Tavrin Tunnel"); // its program name leaves its folder: not started
        QCOMPARE(panel.error(), QStringLiteral("The application “Tavrin Tunnel.app” can’t be opened."));
        panel.activate("ZELTRA PLAY DECK"); // a later success leaves the error
        QCOMPARE(panel.error(), QStringLiteral("The application “Tavrin Tunnel.app” can’t be opened."));

        panel.activate("Tavrin Desk Steward");
        QCOMPARE(opened, QList<QUrl>{VideoReleaseService::appsPage()});
        const QUrl page = VideoReleaseService::appsPage();
        QCOMPARE(panel.error(), "Couldn’t open " + page.host() + page.path() + ".");
    }
};

QTEST_GUILESS_MAIN(UpdatesRulesTest)
#include "tst_updates_rules.moc"
