#include "TestEnvironment.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace tavrin::test;

class FakeYtDlpTest : public QObject
{
    Q_OBJECT

private slots:
    void answersVersionHelpAndOptions_data();
    void answersVersionHelpAndOptions();
    void runsScenarioSteps();
    void picksCaseByLinkArgumentAndCall();
    void obeysOrIgnoresSignals_data();
    void obeysOrIgnoresSignals();
    void childDiesOnlyWithTheGroup_data();
    void childDiesOnlyWithTheGroup();

private:
    QProcessEnvironment environment(const QByteArray &scenario);
    QList<QStringList> loggedRuns() const;

    TestEnvironment m_env;
    int m_scenarios = 0;
};

QProcessEnvironment FakeYtDlpTest::environment(const QByteArray &scenario)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKE_YTDLP_LOG", m_env.path("argv.log"));
    if (!scenario.isEmpty()) {
        const QString path = m_env.path(QString("scenario-%1.json").arg(++m_scenarios));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
            qFatal("cannot write %s", qPrintable(path));
        env.insert("FAKE_YTDLP_SCENARIO", path);
    }
    return env;
}

QList<QStringList> FakeYtDlpTest::loggedRuns() const
{
    QList<QStringList> runs;
    QFile log(m_env.path("argv.log"));
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList run;
            for (const QJsonValue &arg : QJsonDocument::fromJson(line).array())
                run.append(arg.toString());
            runs.append(run);
        }
    }
    return runs;
}

void FakeYtDlpTest::answersVersionHelpAndOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outputHas"); // stdout + stderr
    QTest::addColumn<QString>("outputLacks");

    const QByteArray newer = R"({"help_add": ["--progress-delta SECONDS  Time between progress output",
                                              "--no-quiet  Deactivate quiet"]})";
    QTest::newRow("version") << QStringList{"--version"} << QByteArray() << 0 << "2023.03.04\n" << "";
    QTest::newRow("version set by scenario") << QStringList{"--version"} << QByteArray(R"({"version": "2024.08.06"})")
                                             << 0 << "2024.08.06\n" << "2023";
    QTest::newRow("help as 2023.03.04") << QStringList{"--help"} << QByteArray() << 0 << "--newline"
                                        << "--progress-delta";
    QTest::newRow("help with newer options") << QStringList{"--help"} << newer << 0 << "--progress-delta SECONDS"
                                             << "";
    QTest::newRow("help without an option") << QStringList{"--help"}
                                            << QByteArray(R"({"help_remove": ["--newline"]})") << 0 << "--print"
                                            << "--newline";
    QTest::newRow("whole help replaced") << QStringList{"-h"} << QByteArray(R"({"help": "only this"})") << 0
                                         << "only this" << "--print";
    QTest::newRow("newer option refused") << QStringList{"--newline", "--progress-delta", "0.3", "--", "http://a/b"}
                                          << QByteArray() << 2 << "error: no such option: --progress-delta" << "";
    QTest::newRow("no-quiet refused") << QStringList{"--no-quiet", "--", "http://a/b"} << QByteArray() << 2
                                      << "no such option: --no-quiet" << "";
    QTest::newRow("newer option accepted") << QStringList{"--progress-delta", "0.3", "--no-quiet", "--", "http://a/b"}
                                           << newer << 0 << "" << "error";
    QTest::newRow("scenario refuses an option") << QStringList{"--newline", "--", "http://a/b"}
                                                << QByteArray(R"({"reject": ["--newline"]})") << 2
                                                << "no such option: --newline" << "";
    // After "--" everything is the link, even text that looks like an option.
    QTest::newRow("link that looks like an option") << QStringList{"--", "--progress-delta"} << QByteArray() << 0
                                                    << "" << "error";
}

void FakeYtDlpTest::answersVersionHelpAndOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, scenario);
    QFETCH(int, exitCode);
    QFETCH(QString, outputHas);
    QFETCH(QString, outputLacks);

    const ToolRun run = runTool(TestEnvironment::fakeYtDlp(), args, 20000, environment(scenario));
    QVERIFY2(run.started && !run.timedOut && !run.crashed, qPrintable(run.describe()));
    QCOMPARE(run.exitCode, exitCode);
    const QString output = QString::fromUtf8(run.out + run.err);
    QVERIFY2(output.contains(outputHas), qPrintable(output));
    if (!outputLacks.isEmpty())
        QVERIFY2(!output.contains(outputLacks), qPrintable(output));
}

void FakeYtDlpTest::runsScenarioSteps()
{
    QFile::remove(m_env.path("argv.log"));
    const QString downloads = m_env.path("Downloads");
    const QByteArray scenario = R"({
        "steps": [
            {"stdout": ["[generic] {link}: Requesting header", "[download] Destination: {dir}/clip.mp4"],
             "delay": 0.01},
            {"stderr": "WARNING: something odd"},
            {"write": "clip.mp4", "size": 4096},
            {"write": "notes.txt", "content": "from {pid}"},
            {"raw": "[download]  50.0% of 4.00KiB", "stream": "stdout"},
            {"stdout": ""},
            {"exit": 3},
            {"stdout": "never printed"}
        ],
        "exit": 0})";
    const QStringList args = {"--newline", "-P", downloads, "-o", "sub/%(title)s.%(ext)s", "--",
                              "http://127.0.0.1:1/watch?v=1"};
    const ToolRun run = runTool(TestEnvironment::fakeYtDlp(), args, 20000, environment(scenario));
    QVERIFY2(run.started && !run.timedOut && !run.crashed, qPrintable(run.describe()));
    QCOMPARE(run.exitCode, 3);

    const QString folder = downloads + "/sub";
    QCOMPARE(QString::fromUtf8(run.out),
             QString("[generic] http://127.0.0.1:1/watch?v=1: Requesting header\n"
                     "[download] Destination: %1/clip.mp4\n[download]  50.0% of 4.00KiB\n")
                 .arg(folder));
    QCOMPARE(run.err, QByteArray("WARNING: something odd\n"));
    QCOMPARE(QFileInfo(folder + "/clip.mp4").size(), 4096);
    QFile notes(folder + "/notes.txt");
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QVERIFY(notes.readAll().startsWith("from "));
    QCOMPARE(loggedRuns(), QList<QStringList>{args});
}

void FakeYtDlpTest::picksCaseByLinkArgumentAndCall()
{
    QFile::remove(m_env.path("argv.log"));
    const QByteArray scenario = R"({
        "steps": [{"stdout": "default"}],
        "cases": [
            {"if_call": 1, "steps": [{"stderr": "ERROR: first attempt fails"}], "exit": 1},
            {"if_link": "/private", "steps": [{"stderr": "ERROR: private video"}], "exit": 1},
            {"if_arg": "-J", "steps": [{"stdout": "{\"title\": \"json\"}"}]}
        ]})";
    const QProcessEnvironment env = environment(scenario);
    const QString fake = TestEnvironment::fakeYtDlp();

    const struct { QStringList args; int exitCode; QByteArray output; } runs[] = {
        {{"--", "http://h/ok"}, 1, "ERROR: first attempt fails\n"}, // a retry test's first attempt
        {{"--", "http://h/ok"}, 0, "default\n"},
        {{"--", "http://h/private"}, 1, "ERROR: private video\n"},
        {{"-J", "--", "http://h/ok"}, 0, "{\"title\": \"json\"}\n"},
    };
    for (const auto &expected : runs) {
        const ToolRun run = runTool(fake, expected.args, 20000, env);
        QVERIFY2(run.started && !run.timedOut && !run.crashed, qPrintable(run.describe()));
        QCOMPARE(run.exitCode, expected.exitCode);
        QCOMPARE(run.out + run.err, expected.output);
    }
    QCOMPARE(loggedRuns().size(), 4);
}

void FakeYtDlpTest::obeysOrIgnoresSignals_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("survives");

    QTest::newRow("obeys SIGTERM") << "obey" << SIGTERM << false;
    QTest::newRow("obeys SIGINT") << "obey" << SIGINT << false;
    QTest::newRow("ignores SIGTERM") << "ignore" << SIGTERM << true;
    QTest::newRow("ignores SIGINT") << "ignore" << SIGINT << true;
}

void FakeYtDlpTest::obeysOrIgnoresSignals()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(bool, survives);

    QProcess fake;
    fake.setProcessEnvironment(environment(
        QString(R"({"signals": "%1", "steps": [{"stdout": "ready"}, {"sleep": 60}]})").arg(mode).toUtf8()));
    fake.start(TestEnvironment::fakeYtDlp(), {"--", "http://h/v"});
    QVERIFY(fake.waitForStarted());
    QVERIFY(fake.waitForReadyRead(20000));
    QCOMPARE(fake.readLine(), QByteArray("ready\n"));

    ::kill(pid_t(fake.processId()), signal);
    const bool ended = fake.waitForFinished(survives ? 1000 : 10000);
    QCOMPARE(!ended, survives);
    if (survives) {
        fake.kill(); // SIGKILL cannot be ignored
        QVERIFY(fake.waitForFinished(10000));
    }
    QCOMPARE(fake.exitStatus(), QProcess::CrashExit);
}

namespace {

bool isAlive(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    // A killed child not yet reaped by its new parent is a zombie: gone for our purpose.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

void FakeYtDlpTest::childDiesOnlyWithTheGroup_data()
{
    QTest::addColumn<bool>("killGroup");
    QTest::newRow("group killed") << true;
    QTest::newRow("only the leader killed") << false;
}

void FakeYtDlpTest::childDiesOnlyWithTheGroup()
{
    QFETCH(bool, killGroup);

    QProcess fake;
    fake.setProcessEnvironment(environment(
        R"({"steps": [{"child": 60}, {"stdout": "child {child_pid}"}, {"sleep": 60}]})"));
    // Its own process group, as the download runner does, so the group kill cannot reach this test.
    fake.setChildProcessModifier([] { ::setpgid(0, 0); });
    fake.start(TestEnvironment::fakeYtDlp(), {"--", "http://h/v"});
    QVERIFY(fake.waitForStarted());
    QVERIFY(fake.waitForReadyRead(20000));
    const QByteArray line = fake.readLine().trimmed();
    QVERIFY2(line.startsWith("child "), line.constData());
    const pid_t child = pid_t(line.mid(6).toInt());
    const pid_t leader = pid_t(fake.processId());
    QVERIFY(child > 0);
    QCOMPARE(::getpgid(child), leader);

    ::kill(killGroup ? -leader : leader, SIGKILL);
    QVERIFY(fake.waitForFinished(10000));
    if (killGroup) {
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(child), 10000);
    } else {
        QVERIFY(isAlive(child));
        ::kill(child, SIGKILL);
    }
}

QTEST_GUILESS_MAIN(FakeYtDlpTest)
#include "tst_fakeytdlp.moc"
