/*
 * Checks the path and file helpers of AppPaths against a real file system, inside a temporary
 * directory made afresh for each run of a test function. Setup points HOME into that directory and
 * clears the XDG variables, so results depend only on what a test sets itself. The path tests then
 * set variables or write a user-dirs.dirs file and compare the returned strings. The directory and
 * write tests look at the modes, contents and error texts left on disk. Cleanup puts the saved
 * environment back and deletes the directory.
 */
#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Every variable listed here is saved, replaced or unset, and later restored. One that a test
// changes without being listed would leak into the next test.
const char* const Variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"};

// Permission bits including setuid, setgid and sticky, without the file type, so a regular file
// with st_mode 0100600 gives 0600. A failed stat gives -1, which equals no expected mode.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Creates missing parent folders first, then replaces any earlier content.
void writeText(const QString& path, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class AppPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void xdgVariablesAreHonoured();
    void invalidXdgVariablesFallBackUnderHome_data();
    void invalidXdgVariablesFallBackUnderHome();
    void downloadFolder_data();
    void downloadFolder();

    void privateDirectoryIsCreatedOwnerOnly();
    void privateDirectoryTightensExistingFolder();
    void privateDirectoryRefusesAFile();
    void atomicWriteReplacesContentOwnerOnly_data();
    void atomicWriteReplacesContentOwnerOnly();
    void atomicWriteReportsMissingFolder();

private:
    // Allocated in init() and deleted in cleanup(), so no test sees files of another.
    QTemporaryDir* m_dir = nullptr;
    QString m_home;
    // A null value records that the variable was not set, as opposed to set but empty.
    QHash<QByteArray, QByteArray> m_savedEnvironment;
};

void AppPathsTest::init()
{
    // The pattern matches any text, so a single Qt warning fails the running test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    for (const char* name : Variables)
        m_savedEnvironment.insert(name, qgetenv(name));
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // HOME is a subfolder, which leaves room beside it for folders that must not be mistaken for
    // ones under HOME.
    m_home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
    qputenv("HOME", QFile::encodeName(m_home));
    for (const char* name : Variables)
        if (qstrcmp(name, "HOME") != 0)
            qunsetenv(name);
}

void AppPathsTest::cleanup()
{
    for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
    m_savedEnvironment.clear();
    // Deleting the object also removes the directory and everything the test wrote in it.
    delete m_dir;
    m_dir = nullptr;
    ::umask(022);
}

void AppPathsTest::xdgVariablesAreHonoured()
{
    const QString base = m_dir->path();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/conf"));
    // The trailing slash is deliberate: the expected path below has one slash after "data", not
    // two.
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data/"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + "/cache"));
    qputenv("XDG_DOWNLOAD_DIR", QFile::encodeName(base + "/dl"));

    QCOMPARE(AppPaths::homeDirectory(), m_home);
    QCOMPARE(AppPaths::settingsDirectory(), base + "/conf/Tavrin Video Downloader");
    QCOMPARE(AppPaths::settingsFilePath(), base + "/conf/Tavrin Video Downloader/settings.json");
    QCOMPARE(AppPaths::applicationSupportDirectory(), base + "/data/Tavrin Video Downloader");
    QCOMPARE(AppPaths::cachesDirectory(), base + "/cache/Tavrin.VideoDownloader");
    QCOMPARE(AppPaths::defaultDownloadDirectory(), base + "/dl/Tavrin Manual Beta Downloads");
}

// Unset, empty and relative values are all ignored; the XDG defaults under HOME apply.
void AppPathsTest::invalidXdgVariablesFallBackUnderHome_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("unset") << QByteArray();
    // Not null, so the test sets the variable to an empty string instead of unsetting it.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("relative") << QByteArray("relative/folder");
}

void AppPathsTest::invalidXdgVariablesFallBackUnderHome()
{
    QFETCH(QByteArray, value);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QCOMPARE(AppPaths::settingsFilePath(), m_home + "/.config/Tavrin Video Downloader/settings.json");
    QCOMPARE(AppPaths::applicationSupportDirectory(), m_home + "/.local/share/Tavrin Video Downloader");
    QCOMPARE(AppPaths::cachesDirectory(), m_home + "/.cache/Tavrin.VideoDownloader");
    // No user-dirs.dirs exists under this fresh HOME, so the last fallback, Downloads, applies.
    QCOMPARE(AppPaths::defaultDownloadDirectory(), m_home + "/Downloads/Tavrin Manual Beta Downloads");
}

void AppPathsTest::downloadFolder_data()
{
    QTest::addColumn<QByteArray>("environment"); // XDG_DOWNLOAD_DIR, null for unset
    QTest::addColumn<QByteArray>("userDirs");    // content of user-dirs.dirs, null for no file
    QTest::addColumn<QString>("expected");       // "~" stands for HOME

    const QByteArray usual = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    QTest::newRow("no file") << QByteArray() << QByteArray() << "~/Downloads";
    QTest::newRow("user-dirs under home") << QByteArray() << usual << "~/Téléchargements";
    QTest::newRow("user-dirs absolute") << QByteArray() << QByteArray("XDG_DOWNLOAD_DIR=\"/srv/dl\"\n")
                                        << "/srv/dl";
    // After C++ unescaping the file holds "$HOME/my \"dl\" \$x" in quotes. $HOME is expanded,
    // while the escaped quotes and dollar sign come out as plain characters.
    QTest::newRow("user-dirs escaped") << QByteArray()
                                       << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/my \\\"dl\\\" \\$x\"\n")
                                       << "~/my \"dl\" $x";
    // The slash after $HOME is dropped, so the result is HOME exactly.
    QTest::newRow("user-dirs home itself") << QByteArray() << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/\"\n") << "~";
    QTest::newRow("user-dirs commented") << QByteArray() << QByteArray("# XDG_DOWNLOAD_DIR=\"/srv/dl\"\n")
                                         << "~/Downloads";
    QTest::newRow("user-dirs relative ignored") << QByteArray() << QByteArray("XDG_DOWNLOAD_DIR=\"dl\"\n")
                                                << "~/Downloads";
    QTest::newRow("user-dirs last wins") << QByteArray()
                                         << QByteArray("XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DOWNLOAD_DIR=\"/b\"\n") << "/b";
    QTest::newRow("environment beats file") << QByteArray("/env/dl") << usual << "/env/dl";
    // A relative environment value does not end the search: the file is still consulted before the
    // default.
    QTest::newRow("relative environment ignored") << QByteArray("env/dl") << usual << "~/Téléchargements";
}

void AppPathsTest::downloadFolder()
{
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, expected);
    // user-dirs.dirs is looked up under XDG_CONFIG_HOME.
    const QString config = m_dir->filePath(QStringLiteral("conf"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    if (!environment.isNull())
        qputenv("XDG_DOWNLOAD_DIR", environment);
    if (!userDirs.isNull())
        writeText(config + "/user-dirs.dirs", userDirs);
    // The real home is known only at run time: "~/Downloads" becomes m_home + "/Downloads", and
    // "~" alone becomes m_home.
    if (expected.startsWith(u'~'))
        expected = m_home + expected.mid(1);

    QCOMPARE(AppPaths::userDownloadDirectory(), expected);
    QCOMPARE(AppPaths::defaultDownloadDirectory(), expected + "/Tavrin Manual Beta Downloads");
}

void AppPathsTest::privateDirectoryIsCreatedOwnerOnly()
{
    ::umask(0); // the modes must not depend on the umask
    const QString top = m_dir->filePath(QStringLiteral("a"));
    const QString leaf = top + "/b/c d";
    QString error;
    QVERIFY2(AppPaths::ensurePrivateDirectory(leaf, &error), qPrintable(error));
    QVERIFY(QFileInfo(leaf).isDir());
    // With a umask of 0 nothing is masked off, so 0700 must come from the call itself, for each
    // folder it had to create.
    QCOMPARE(modeOf(top), 0700);
    QCOMPARE(modeOf(top + "/b"), 0700);
    QCOMPARE(modeOf(leaf), 0700);
    QVERIFY(AppPaths::ensurePrivateDirectory(leaf + "/", &error)); // existing, trailing slash
}

void AppPathsTest::privateDirectoryTightensExistingFolder()
{
    const QString parent = m_dir->filePath(QStringLiteral("shared"));
    const QString leaf = parent + "/ours";
    QVERIFY(QDir().mkpath(leaf));
    // Explicit modes, because those given by mkpath depend on the umask.
    QVERIFY(::chmod(QFile::encodeName(parent).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(leaf).constData(), 0777) == 0);
    writeText(leaf + "/keep.txt", "kept");

    QVERIFY(AppPaths::ensurePrivateDirectory(leaf));
    QCOMPARE(modeOf(leaf), 0700);
    QCOMPARE(modeOf(parent), 0755); // folders that already existed above ours are not ours to change
    QFile kept(leaf + "/keep.txt");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

void AppPathsTest::privateDirectoryRefusesAFile()
{
    const QString file = m_dir->filePath(QStringLiteral("plain"));
    writeText(file, "content");
    QString error;
    QVERIFY(!AppPaths::ensurePrivateDirectory(file, &error));
    QVERIFY2(error.contains(file), qPrintable(error));
    // A path below a regular file cannot be created either, and the message must again contain the
    // file's path.
    QVERIFY(!AppPaths::ensurePrivateDirectory(file + "/below", &error));
    QVERIFY2(error.contains(file), qPrintable(error));
}

void AppPathsTest::atomicWriteReplacesContentOwnerOnly_data()
{
    QTest::addColumn<QByteArray>("previous"); // null: no file before
    QTest::addColumn<int>("previousMode");
    QTest::addColumn<QByteArray>("content");
    // The mode 0 is not used in this row, since there is no earlier file to apply it to.
    QTest::newRow("new file") << QByteArray() << 0 << QByteArray("{\n}\n");
    // The old text is longer than the new (15 bytes against 3), so overwriting without truncation
    // would leave a visible tail.
    QTest::newRow("replaces world-readable") << QByteArray("old old old old") << 0644 << QByteArray("new");
    QTest::newRow("replaces with empty") << QByteArray("old") << 0600 << QByteArray();
    // The length is explicit because the leading zero byte would otherwise end the string. All
    // four bytes must come back untranslated.
    QTest::newRow("binary") << QByteArray("x") << 0666 << QByteArray("\0\xff\n\r", 4);
}

void AppPathsTest::atomicWriteReplacesContentOwnerOnly()
{
    QFETCH(QByteArray, previous);
    QFETCH(int, previousMode);
    QFETCH(QByteArray, content);
    ::umask(0);
    const QString folder = m_dir->filePath(QStringLiteral("folder"));
    const QString path = folder + "/file.json";
    QVERIFY(QDir().mkpath(folder));
    if (!previous.isNull()) {
        writeText(path, previous);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(previousMode)) == 0);
    }

    QString error;
    QVERIFY2(AppPaths::writeFileAtomically(path, content, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(modeOf(path), 0600);
    // Hidden is needed in the filter, or a leftover whose name starts with a dot would go
    // unnoticed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("file.json")}); // no temporary file left behind
}

void AppPathsTest::atomicWriteReportsMissingFolder()
{
    const QString path = m_dir->filePath(QStringLiteral("missing/file.json"));
    QString error;
    // The parent folder is not created on demand: the write fails and names the target path.
    QVERIFY(!AppPaths::writeFileAtomically(path, "data", &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!QFileInfo::exists(path));
}

// Runs without a GUI, so no display is needed. The moc include that follows is required because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AppPathsTest)
#include "tst_AppPaths.moc"
