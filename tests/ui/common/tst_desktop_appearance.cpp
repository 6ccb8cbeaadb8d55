// The desktop's appearance preferences come from the XDG desktop portal over D-Bus. These tests run a
// private bus (dbus-daemon) with a fake portal on it.
#include "DesktopAppearance.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "VideoTheme.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr auto Appearance = "org.freedesktop.appearance";

class FakePortalSettings : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QHash<QString, QVariant> values; // "namespace key" -> value

    void change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        values.insert(nameSpace + ' ' + key, value);
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        const auto it = values.constFind(nameSpace + ' ' + key);
        if (it == values.cend()) {
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        // Like the portal: the answer is a variant holding the value's variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

} // namespace

class DesktopAppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void followsThePortal();
    void environmentOverridesThePortal();
    void withoutPortalKeepsDefaults();
    void themeRepaintsOnDesktopChanges();

private:
    QDBusConnection client(const QString& name) { return QDBusConnection::connectToBus(m_address, name); }

    tavrin::test::TestEnvironment m_home;
    QProcess m_daemon;
    QString m_address;
    FakePortalSettings* m_portal = nullptr;
    int m_clients = 0;
};

void DesktopAppearanceTest::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    m_daemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void DesktopAppearanceTest::cleanupTestCase()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
}

void DesktopAppearanceTest::init()
{
    for (const char* name : {"TAVRIN_COLOR_SCHEME", "TAVRIN_REDUCE_MOTION", "TAVRIN_REDUCE_TRANSPARENCY"})
        qunsetenv(name);
    QDBusConnection service = client("portal");
    QVERIFY(service.isConnected());
    m_portal = new FakePortalSettings;
    QVERIFY(service.registerObject("/org/freedesktop/portal/desktop", m_portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(service.registerService("org.freedesktop.portal.Desktop"));
}

void DesktopAppearanceTest::cleanup()
{
    QDBusConnection service = client("portal");
    service.unregisterService("org.freedesktop.portal.Desktop");
    service.unregisterObject("/org/freedesktop/portal/desktop");
    delete m_portal;
    m_portal = nullptr;
    QDBusConnection::disconnectFromBus("portal");
}

void DesktopAppearanceTest::followsThePortal()
{
    m_portal->values.insert(QString(Appearance) + " color-scheme", 2u); // prefers light
    DesktopAppearance desktop(client(QString::number(++m_clients)), nullptr);
    QSignalSpy changed(&desktop, &DesktopAppearance::changed);
    QVERIFY(desktop.dark()); // dark until the portal answers
    QTRY_VERIFY(!desktop.dark());
    QVERIFY(!desktop.reduceMotion());
    QVERIFY(!desktop.reduceTransparency());

    m_portal->change(Appearance, "color-scheme", 1u);
    QTRY_VERIFY(desktop.dark());
    m_portal->change(Appearance, "color-scheme", 0u); // no preference: dark
    QTest::qWait(100);
    QVERIFY(desktop.dark());

    m_portal->change(Appearance, "reduced-motion", 1u);
    QTRY_VERIFY(desktop.reduceMotion());
    m_portal->change(Appearance, "reduced-motion", 0u);
    QTRY_VERIFY(!desktop.reduceMotion());
    m_portal->change("org.gnome.desktop.interface", "enable-animations", false);
    QTRY_VERIFY(desktop.reduceMotion());
    m_portal->change("org.gnome.desktop.interface", "enable-animations", true);
    QTRY_VERIFY(!desktop.reduceMotion());

    m_portal->change(Appearance, "contrast", 1u);
    QTRY_VERIFY(desktop.reduceTransparency());

    const int before = changed.count();
    m_portal->change(Appearance, "accent-color", 7u); // not ours: nothing changes
    m_portal->change(Appearance, "contrast", 1u);     // the same value again
    QTest::qWait(100);
    QCOMPARE(changed.count(), before);
}

void DesktopAppearanceTest::environmentOverridesThePortal()
{
    m_portal->values.insert(QString(Appearance) + " color-scheme", 2u);
    m_portal->values.insert(QString(Appearance) + " reduced-motion", 1u);
    qputenv("TAVRIN_COLOR_SCHEME", "dark");
    qputenv("TAVRIN_REDUCE_MOTION", "0");
    qputenv("TAVRIN_REDUCE_TRANSPARENCY", "1");
    DesktopAppearance desktop(client(QString::number(++m_clients)), nullptr);
    QTest::qWait(200);
    QVERIFY(desktop.dark());
    QVERIFY(!desktop.reduceMotion());
    QVERIFY(desktop.reduceTransparency());
    m_portal->change(Appearance, "color-scheme", 2u);
    QTest::qWait(100);
    QVERIFY(desktop.dark());
}

void DesktopAppearanceTest::withoutPortalKeepsDefaults()
{
    cleanup(); // no portal on the bus at all
    DesktopAppearance desktop(client(QString::number(++m_clients)), nullptr);
    QTest::qWait(200);
    QVERIFY(desktop.dark());
    QVERIFY(!desktop.reduceMotion());
    QVERIFY(!desktop.reduceTransparency());
    DesktopAppearance noBus(QDBusConnection(QStringLiteral("no such connection")), nullptr);
    QVERIFY(noBus.dark());
    init();
}

void DesktopAppearanceTest::themeRepaintsOnDesktopChanges()
{
    SettingsStore store(m_home.path("settings.json"));
    DesktopAppearance desktop(client(QString::number(++m_clients)), nullptr);
    VideoTheme theme(&store, &desktop);
    QSignalSpy repaint(&theme, &VideoTheme::appearanceChanged);
    QVERIFY(theme.dark());
    m_portal->change(Appearance, "color-scheme", 2u);
    QTRY_VERIFY(!theme.dark());
    QCOMPARE(repaint.count(), 1);
    QCOMPARE(theme.primaryLabel(), QColor::fromRgbF(0, 0, 0, 0.85f));
    store.setValue("video.colorTheme", "Sunset Amber");
    QCOMPARE(repaint.count(), 2);
    QCOMPARE(theme.accent(), colorFromRGB(0xF59E0B));
    store.setValue("video.language", "de"); // not the theme: no repaint
    QCOMPARE(repaint.count(), 2);
}

QTEST_GUILESS_MAIN(DesktopAppearanceTest)
#include "tst_desktop_appearance.moc"
