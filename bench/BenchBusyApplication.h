#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>

// Adds up the time of every outermost event the main thread handles while measuring.
class BusyTimingApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || depth > 0)
            return QGuiApplication::notify(receiver, event);
        ++depth;
        QElapsedTimer clock;
        clock.start();
        const bool result = QGuiApplication::notify(receiver, event);
        busyNs += clock.nsecsElapsed();
        --depth;
        return result;
    }
    bool measuring = false;
    int depth = 0;
    qint64 busyNs = 0;
};
