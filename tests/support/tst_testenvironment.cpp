#include "TestEnvironment.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace tavrin::test;

class TestEnvironmentTest : public QObject
{
    Q_OBJECT

private slots:
    void isolatesEveryUserLocation_data();
    void isolatesEveryUserLocation();
    void restoresTheEnvironment();
    void findsTheFakeYtDlp();
};

void TestEnvironmentTest::isolatesEveryUserLocation_data()
{
    QTest::addColumn<QStandardPaths::StandardLocation>("location");

    QTest::newRow("home") << QStandardPaths::HomeLocation;
    QTest::newRow("config") << QStandardPaths::GenericConfigLocation;
    QTest::newRow("data") << QStandardPaths::GenericDataLocation;
    QTest::newRow("cache") << QStandardPaths::GenericCacheLocation;
    QTest::newRow("runtime") << QStandardPaths::RuntimeLocation;
    QTest::newRow("downloads") << QStandardPaths::DownloadLocation;
    QTest::newRow("videos") << QStandardPaths::MoviesLocation;
}

void TestEnvironmentTest::isolatesEveryUserLocation()
{
    QFETCH(QStandardPaths::StandardLocation, location);

    qputenv("http_proxy", "http://192.0.2.1:3128");
    TestEnvironment env;
    QVERIFY(env.isValid());
    // Qt warns (and falls back elsewhere) when the runtime folder is not private.
    QTest::failOnWarning(QRegularExpression(".*"));
    const QString path = QStandardPaths::writableLocation(location);
    QVERIFY2((path + "/").startsWith(env.home() + "/"), qPrintable(path));
    QVERIFY(!qEnvironmentVariableIsSet("http_proxy"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        QVERIFY2(qEnvironmentVariable(name).startsWith(env.home() + "/"), name);
}

void TestEnvironmentTest::restoresTheEnvironment()
{
    qputenv("HOME", "/nonexistent/original-home");
    qunsetenv("XDG_STATE_HOME");
    qputenv("https_proxy", "http://192.0.2.1:3128");
    auto env = std::make_unique<TestEnvironment>();
    const QString home = env->home();
    QCOMPARE(qEnvironmentVariable("HOME"), home);
    QVERIFY(QFileInfo(home).isDir());
    env.reset();
    QCOMPARE(qEnvironmentVariable("HOME"), QString("/nonexistent/original-home"));
    QVERIFY(!qEnvironmentVariableIsSet("XDG_STATE_HOME"));
    QCOMPARE(qEnvironmentVariable("https_proxy"), QString("http://192.0.2.1:3128"));
    QVERIFY(!QFileInfo::exists(home));
    qunsetenv("https_proxy");
}

void TestEnvironmentTest::findsTheFakeYtDlp()
{
    const QFileInfo fake(TestEnvironment::fakeYtDlp());
    QVERIFY2(fake.isFile() && fake.isExecutable(), qPrintable(fake.filePath()));
}

QTEST_GUILESS_MAIN(TestEnvironmentTest)
#include "tst_testenvironment.moc"
