// What a window at rest costs on a display without a GPU: each subject runs alone on its own Xvfb (the
// platform's software rendering), is left alone for 10 s, then its processor time (its own and the X
// server's) is counted over the measuring time and its resident memory read. Subjects, side by side in one
// run:
//   bare      a Qt Quick window of the main window's size holding one rectangle, drawn as Qt Quick draws
//             by default (OpenGL, here llvmpipe)
//   bare-sw   the same window drawn by Qt Quick's software renderer, as the program draws its windows
//   backdrop  the bare-sw window holding only the drifting backdrop
//   program   the real program showing its main window (introduction done, no engine warm-up)
//   popover   the real program started in the tray with its quick-download window opened
//   settings  the real program's main window with its settings sheet opened (Ctrl+,)
// With --maps, each subject's resident memory is also broken down by what it maps (each library, the
// heap and other anonymous memory, the X server's shared buffers), the largest first, with each part's
// difference from the bare window. The machine's load average is printed with the figures.
// The program measured is this build's unless BENCH_PROGRAM names another (an older build, to set
// figures before and after a change side by side); QSG_RHI_BACKEND=opengl in the environment has the
// program draw with OpenGL as it did before it chose the software renderer.
// The backdrop drifts as sin(0.125 t), fast through the middle and slowly at the ends, so its redraws
// bunch up: measure for 50 s, about one whole swing (50.3 s), to compare runs started at any moment.
// Usage: bench_idle_window [--maps] [seconds to measure, 50] [subject ...]
#include "AppPaths.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)

namespace {

const QSize WindowSize(860, 690);

// The window a child shows: a plain rectangle, or the backdrop.
int runChild(int argc, char **argv, const QByteArray &subject)
{
    if (subject != "bare")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    if (subject == "backdrop")
        component.setData("import QtQuick\nimport Tavrin.Common\nVideoAmbientBackground { }", QUrl());
    else
        component.setData("import QtQuick\nRectangle { color: \"#1c1c2e\" }", QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(WindowSize);
    item->setParentItem(window.contentItem());
    item->setSize(WindowSize);
    window.show();
    window.requestActivate();
    return app.exec();
}

// Processor time of a process in clock ticks (user + system), from /proc.
std::optional<qint64> cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces; the fields count from after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Resident kilobytes by what is mapped: a file's name, or [heap], [anon] (other anonymous memory),
// [stack]... A file mapped several times (code, data, relocations) counts once, summed.
std::map<QString, qint64> residentByMapping(qint64 pid)
{
    std::map<QString, qint64> parts;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return parts;
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("Rss:")) {
            parts[current] += line.mid(4).trimmed().split(' ').first().toLongLong();
            continue;
        }
        // A mapping's header: "start-end perms offset dev inode [name]"; field lines are "Name: value".
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || !fields[0].contains('-') || fields[0].endsWith(':'))
            continue;
        const QString name = fields.size() > 5 ? QString::fromLocal8Bit(fields.mid(5).join(' ')) : QString();
        if (name.isEmpty())
            current = QStringLiteral("[anon]");
        else if (name.startsWith(u'/'))
            current = name.section(u'/', -1);
        else
            current = name;
    }
    return parts;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

struct Display {
    QProcess server;
    QString name;
    bool start()
    {
        server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!server.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!server.canReadLine() && waited.elapsed() < 10'000)
            server.waitForReadyRead(100);
        name = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
        return name.size() > 1;
    }
    ~Display()
    {
        server.terminate();
        server.waitForFinished(3000);
    }
};

struct Figures {
    double processPercent = 0; // of one core
    double serverPercent = 0;
    double megabytes = 0;
    std::map<QString, qint64> mappings; // resident kB by mapping
};

void waitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QThread::msleep(50);
}

bool xdotool(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10'000) && tool.exitCode() == 0;
}

std::optional<Figures> measure(const QByteArray &subject, int seconds, const QString &home)
{
    Display display;
    if (!display.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return std::nullopt;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display.name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TAVRIN_REDUCE_MOTION", "0");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    // Its own runtime folder: another running copy of the program (a test, a user's) would otherwise
    // take this one's start as a second instance and end it.
    const QString runtime = home + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TAVRIN_YT_DLP", ""); // no engine warm-up
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess trayHost;
    if (subject == "popover") {
        trayHost.setProcessEnvironment(env);
        trayHost.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                                  "--height", "24", "--transparent", "false"});
        waitMs(1500);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    if (subject == "program" || subject == "popover" || subject == "settings")
        child.start(qEnvironmentVariable("BENCH_PROGRAM", QStringLiteral(APP_EXECUTABLE)), subject == "popover" ? QStringList{"--background"} : QStringList{});
    else
        child.start(QCoreApplication::applicationFilePath(), {"--child", QString::fromLatin1(subject)});
    if (!child.waitForStarted())
        return std::nullopt;
    waitMs(4000);
    if (subject == "popover") {
        // The tray icon sits at the panel's right end; a click there opens the window under it.
        xdotool(display.name, {"mousemove", "1268", "12", "click", "1"});
    } else if (subject == "settings") {
        // A click on an empty spot of the main window gives it the keyboard (no window manager here).
        xdotool(display.name, {"mousemove", "400", "400", "click", "1", "sleep", "0.5", "key", "ctrl+comma"});
    }
    waitMs(6000); // past the splash and the first frames
    const qint64 pid = child.processId(), server = display.server.processId();
    const auto before = cpuTicks(pid), serverBefore = cpuTicks(server);
    QElapsedTimer timer;
    timer.start();
    waitMs(seconds * 1000);
    const auto after = cpuTicks(pid), serverAfter = cpuTicks(server);
    const double elapsedTicks = timer.elapsed() / 1000.0 * double(sysconf(_SC_CLK_TCK));
    Figures figures;
    figures.megabytes = residentMegabytes(pid);
    figures.mappings = residentByMapping(pid);
    if (!before || !after || !serverBefore || !serverAfter) {
        std::fprintf(stderr, "%s ended early\n", subject.constData());
        return std::nullopt;
    }
    figures.processPercent = 100.0 * double(*after - *before) / elapsedTicks;
    figures.serverPercent = 100.0 * double(*serverAfter - *serverBefore) / elapsedTicks;
    child.terminate();
    if (!child.waitForFinished(5000))
        child.kill();
    child.waitForFinished(3000);
    if (trayHost.state() != QProcess::NotRunning) {
        trayHost.terminate();
        trayHost.waitForFinished(3000);
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, argv[2]);

    QCoreApplication app(argc, argv);
    int first = 1;
    const bool maps = argc > 1 && QByteArray(argv[1]) == "--maps";
    if (maps)
        ++first;
    const int seconds = argc > first ? std::max(1, atoi(argv[first])) : 50;
    QList<QByteArray> subjects;
    for (int i = first + 1; i < argc; ++i)
        subjects.append(argv[i]);
    if (subjects.isEmpty())
        subjects = {"bare", "bare-sw", "backdrop", "program", "popover", "settings"};
    for (const char *tool : {"Xvfb", "trayer", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed\n", tool);
            return 1;
        }

    // One home for the program: the introduction done, nothing else stored.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    {
        SettingsStore store(AppPaths::settingsFilePath());
        store.setValue("hasCompletedOnboarding", true);
        if (!store.flush()) {
            std::fprintf(stderr, "cannot write the settings\n");
            return 1;
        }
    }

    std::printf("At rest for %d s after 10 s, each alone on its own Xvfb (%% of one core; clock ticks of %ld Hz;"
                " %ld processors; load average 1/5/15 min at the end of each)\n",
                seconds, sysconf(_SC_CLK_TCK), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-10s %12s %12s %12s %12s\n", "subject", "process %", "X server %", "together %", "memory MB");
    std::optional<Figures> bare, bareSoftware;
    for (const QByteArray &subject : subjects) {
        const auto figures = measure(subject, seconds, home.path());
        if (!figures)
            return 1;
        if (subject == "bare")
            bare = figures;
        if (subject == "bare-sw")
            bareSoftware = figures;
        std::printf("%-10s %12.2f %12.2f %12.2f %12.1f", subject.constData(), figures->processPercent,
                    figures->serverPercent, figures->processPercent + figures->serverPercent, figures->megabytes);
        if (bare && subject != "bare")
            std::printf("   memory %.2fx bare", figures->megabytes / bare->megabytes);
        if (bareSoftware && subject != "bare-sw")
            std::printf(", %.2fx bare-sw", figures->megabytes / bareSoftware->megabytes);
        std::printf("   load %s\n", loadAverage().constData());
        if (maps) {
            // The largest parts first, each with its change against the bare window.
            std::vector<std::pair<qint64, QString>> parts;
            for (const auto &[name, kb] : figures->mappings)
                parts.emplace_back(kb, name);
            if (bare && subject != "bare")
                for (const auto &[name, kb] : bare->mappings)
                    if (!figures->mappings.count(name))
                        parts.emplace_back(0, name);
            std::sort(parts.begin(), parts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            for (const auto &[kb, name] : parts) {
                const qint64 bareKb = bare && bare->mappings.count(name) ? bare->mappings.at(name) : 0;
                const qint64 change = kb - bareKb;
                if (kb < 512 && std::abs(change) < 512)
                    continue;
                std::printf("    %-48s %9.1f MB", qPrintable(name), kb / 1024.0);
                if (bare && subject != "bare")
                    std::printf(" %+9.1f", change / 1024.0);
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }
    return 0;
}
