// Launching at login through the autostart entry: the first launch, the stored choice, turning it on
// and off, and what a folder the program may not write does.
#include "AppTestSupport.h"
#include "DownloaderLoginItem.h"

#include <QDir>
#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tavrin::test;

namespace {

// Takes from this thread the power to ignore file permissions (root has it), so that a read-only
// folder is read-only for the test even when it runs as root.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[0].effective &= ~(1u << capability);
        ::syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutPermissionOverride() { ::syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};

struct LoginFixture {
    TestEnvironment environment;
    SettingsStore store{environment.path("settings.json")};
    DownloaderLoginItem item{&store, QStringLiteral("/opt/Tavrin Video Downloader/tavrin-video-downloader")};

    QString folder() const { return item.autostartFolder(); }
    bool entryExists() const { return QFile::exists(item.entryPath()); }
    QByteArray entry() const
    {
        QFile file(item.entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeEntry(const QByteArray &text)
    {
        QDir().mkpath(folder());
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void setFolderWritable(bool writable)
    {
        QDir().mkpath(folder());
        QFile::setPermissions(folder(), writable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 : QFile::ReadOwner | QFile::ExeOwner);
    }
};

} // namespace

class TestAppLoginItem : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchTurnsItOn();
    void storedChoiceAtLaunch_data();
    void storedChoiceAtLaunch();
    void turningOffRemovesTheEntry();
    void turningOnWhenAlreadyOnWritesNothing();
    void readOnlyFolder();
    void readOnlyFolderAtFirstLaunch();
    void execArguments_data();
    void execArguments();
};

void TestAppLoginItem::firstLaunchTurnsItOn()
{
    LoginFixture f;
    QVERIFY(!f.store.contains(DownloaderLoginItem::SettingKey));
    QCOMPARE(f.item.autostartFolder(), f.environment.path(".config/autostart"));
    f.item.refresh();
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(true));
    QVERIFY(f.item.enabled());
    QCOMPARE(f.item.message(), QString());
    QCOMPARE(f.item.status(), DownloaderLoginItem::Status::Enabled);
    const QByteArray entry = f.entry();
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
    QVERIFY2(entry.contains("\nExec=\"/opt/Tavrin Video Downloader/tavrin-video-downloader\" --background\n"), entry);
}

void TestAppLoginItem::storedChoiceAtLaunch_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<bool>("entryAfter");
    QTest::newRow("off: nothing is registered") << false << false << false;
    QTest::newRow("off: nothing is unregistered either") << false << true << true;
    QTest::newRow("on, entry missing: registered again") << true << false << true;
    QTest::newRow("on, entry present") << true << true << true;
}

void TestAppLoginItem::storedChoiceAtLaunch()
{
    QFETCH(bool, stored);
    QFETCH(bool, entryBefore);
    QFETCH(bool, entryAfter);
    LoginFixture f;
    f.store.setValue(DownloaderLoginItem::SettingKey, stored);
    if (entryBefore)
        f.writeEntry("[Desktop Entry]\nExec=kept\n");
    f.item.refresh();
    QCOMPARE(f.item.enabled(), stored);
    QCOMPARE(f.entryExists(), entryAfter);
    if (entryBefore)
        QCOMPARE(f.entry(), QByteArray("[Desktop Entry]\nExec=kept\n")); // an existing entry is left alone
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(stored));
}

void TestAppLoginItem::turningOffRemovesTheEntry()
{
    LoginFixture f;
    f.item.refresh();
    QVERIFY(f.entryExists());
    f.item.setEnabled(false);
    QVERIFY(!f.entryExists());
    QVERIFY(!f.item.enabled());
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(false));
    f.item.setEnabled(false); // nothing to remove is no failure
    QCOMPARE(f.item.message(), QString());
    f.item.setEnabled(true);
    QVERIFY(f.entryExists());
    QVERIFY(f.item.enabled());
}

void TestAppLoginItem::turningOnWhenAlreadyOnWritesNothing()
{
    LoginFixture f;
    f.writeEntry("[Desktop Entry]\nExec=mine\n");
    f.store.setValue(DownloaderLoginItem::SettingKey, false);
    f.item.refresh();
    QVERIFY(!f.item.enabled());
    f.item.setEnabled(true);
    QCOMPARE(f.entry(), QByteArray("[Desktop Entry]\nExec=mine\n"));
    QVERIFY(f.item.enabled());
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(true));
}

void TestAppLoginItem::readOnlyFolder()
{
    LoginFixture f;
    f.store.setValue(DownloaderLoginItem::SettingKey, false);
    f.setFolderWritable(false);
    {
        WithoutPermissionOverride reduced;
        f.item.setEnabled(true);
    }
    // The stored choice follows what is really on disk, and the error says what went wrong.
    QVERIFY(!f.entryExists());
    QVERIFY(!f.item.enabled());
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(false));
    QVERIFY2(f.item.message().contains(f.item.entryPath()), qPrintable(f.item.message()));

    // The entry exists and cannot be removed: the item stays on.
    f.setFolderWritable(true);
    f.item.setEnabled(true);
    QCOMPARE(f.item.message(), QString());
    f.setFolderWritable(false);
    {
        WithoutPermissionOverride reduced;
        f.item.setEnabled(false);
    }
    QVERIFY(f.entryExists());
    QVERIFY(f.item.enabled());
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(true));
    QVERIFY(!f.item.message().isEmpty());

    // Turning it on again while the entry is there needs no write and clears the message.
    f.item.setEnabled(true);
    QVERIFY(f.item.enabled());
    QCOMPARE(f.item.message(), QString());
    f.setFolderWritable(true);
}

void TestAppLoginItem::readOnlyFolderAtFirstLaunch()
{
    LoginFixture f;
    f.setFolderWritable(false);
    {
        WithoutPermissionOverride reduced;
        f.item.refresh();
    }
    QVERIFY(!f.item.enabled());
    QCOMPARE(f.store.value(DownloaderLoginItem::SettingKey), QVariant(false));
    QVERIFY(!f.item.message().isEmpty());
    f.setFolderWritable(true);
}

void TestAppLoginItem::execArguments_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "/usr/bin/tavrin-video-downloader" << "/usr/bin/tavrin-video-downloader";
    QTest::newRow("space") << "/opt/My Apps/tavrin" << "\"/opt/My Apps/tavrin\"";
    QTest::newRow("dollar") << "/home/a$b/tavrin" << "\"/home/a\\\\$b/tavrin\"";
    QTest::newRow("double quote") << "/x/\"q\"/t" << "\"/x/\\\\\"q\\\\\"/t\"";
    QTest::newRow("backtick") << "/x/`id`/t" << "\"/x/\\\\`id\\\\`/t\"";
    QTest::newRow("backslash") << "/x/a\\b" << "\"/x/a\\\\\\\\b\"";
    QTest::newRow("percent") << "/x/100%/t" << "\"/x/100%%/t\"";
    QTest::newRow("semicolon") << "/x/a;rm/t" << "\"/x/a;rm/t\"";
    QTest::newRow("line break") << "/x/a\nb" << "\"/x/a\\nb\"";
}

void TestAppLoginItem::execArguments()
{
    QFETCH(QString, argument);
    QFETCH(QString, written);
    QCOMPARE(DownloaderLoginItem::execArgument(argument), written);
    QVERIFY(DownloaderLoginItem::entryText(argument).contains("\nExec=" + written.toUtf8() + " --background\n"));
}

QTEST_MAIN(TestAppLoginItem)
#include "tst_app_login_item.moc"
