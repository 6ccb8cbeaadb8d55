// The decorative effects' cost: a window holding every time-driven effect (pulse, scan border, wave,
// equalizer, shimmer, badge, session dot, several of each) runs for a while with motion, then the same
// window with reduce motion on each effect, in one run. Reports the main thread's busy share, frames
// drawn, the longest frame interval and the longest frame's work, and the shared clock's ticks.
#include "BenchBusyApplication.h"
#include "BenchViewSingletons.h"
#include "VideoEffectTimeline.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)

namespace {

struct Phase {
    double seconds = 0;
    qint64 busyNs = 0;
    quint64 ticks = 0;
    std::vector<double> intervals, work;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TAVRIN_REDUCE_MOTION", "0");
    const int phaseMs = argc > 1 ? std::max(1000, atoi(argv[1]) * 1000) : 5000;
    BusyTimingApplication app(argc, argv);
    app.measuring = true;
    QTemporaryDir work;
    BenchViewSingletons views(work.filePath("settings.json"));

    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&qml);
    component.setData(R"(
import QtQuick
import Tavrin.Common
Rectangle {
    id: root
    property bool still: false
    color: Theme.baseBackground
    Grid {
        anchors.fill: parent; anchors.margins: 20; columns: 4; spacing: 20
        Repeater {
            model: 4
            Column {
                spacing: 12
                Item { width: 140; height: 34; VideoDownloadPulse { anchors.fill: parent; windowActive: true; reduceMotion: root.still } }
                Item { width: 140; height: 34; VideoScanBorder { anchors.fill: parent; reduceMotion: root.still } }
                Rectangle { width: 140; height: 8; color: Theme.accent; VideoProgressWave { anchors.fill: parent; reduceMotion: root.still } }
                Rectangle { width: 140; height: 22; color: Theme.accent; VideoShimmer { anchors.fill: parent; period: 2; reduceMotion: root.still } }
                VideoTransferEqualizer { reduceMotion: root.still }
                VideoDownloaderBadge { transferring: true; reduceMotion: root.still }
                VideoSessionDot { active: true; reduceMotion: root.still }
            }
        }
    }
}
)", QUrl(QStringLiteral("qrc:/bench/Effects.qml")));
    QQuickWindow window;
    window.resize(720, 420);
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    window.show();
    window.requestActivate();

    Phase phases[2];
    Phase* current = nullptr;
    QElapsedTimer sinceLast, inFrame;
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { inFrame.start(); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!current)
            return;
        if (inFrame.isValid())
            current->work.push_back(inFrame.nsecsElapsed() / 1e6);
        if (sinceLast.isValid())
            current->intervals.push_back(sinceLast.nsecsElapsed() / 1e6);
        sinceLast.start();
    }, Qt::DirectConnection);

    QElapsedTimer wall;
    qint64 busyAtStart = 0;
    quint64 ticksAtStart = 0;
    const auto begin = [&](Phase* phase) {
        current = phase;
        sinceLast.invalidate();
        busyAtStart = app.busyNs;
        ticksAtStart = VideoEffectClock::instance()->ticks();
        wall.start();
    };
    const auto end = [&] {
        current->seconds = wall.nsecsElapsed() / 1e9;
        current->busyNs = app.busyNs - busyAtStart;
        current->ticks = VideoEffectClock::instance()->ticks() - ticksAtStart;
    };
    // Settle first, so that loading and the first frames are not counted.
    bool activeAtStart = false;
    QTimer::singleShot(500, &app, [&] {
        activeAtStart = window.isActive();
        begin(&phases[0]);
    });
    QTimer::singleShot(500 + phaseMs, &app, [&] {
        end();
        root->setProperty("still", true);
        QTimer::singleShot(200, &app, [&] { begin(&phases[1]); });
    });
    QTimer::singleShot(700 + 2 * phaseMs, &app, [&] {
        end();
        app.quit();
    });
    app.exec();

    const auto longest = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("28 time-driven effects (4 each of pulse, scan border, wave, shimmer, equalizer, badge, session dot), "
                "%s, 720x420, window %s\n", qPrintable(QGuiApplication::platformName()), activeAtStart ? "active" : "INACTIVE");
    const char* names[] = {"moving", "reduce motion"};
    for (int i = 0; i < 2; ++i) {
        const Phase& p = phases[i];
        std::printf("  %-14s %.1f s: main thread busy %.1f%%, clock ticks %llu, frames %zu, longest interval %.1f ms, "
                    "longest frame work %.2f ms\n",
                    names[i], p.seconds, 100.0 * p.busyNs / 1e9 / std::max(p.seconds, 1e-9), (unsigned long long)p.ticks,
                    p.intervals.size() + (p.intervals.empty() ? 0 : 1), longest(p.intervals), longest(p.work));
    }
    delete root;
    VideoTextLookup::setInstance(nullptr);
    VideoTheme::setInstance(nullptr);
    SettingsStore::setInstance(nullptr);
    return 0;
}
