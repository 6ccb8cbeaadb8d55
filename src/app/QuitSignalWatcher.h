#pragma once

#include <QObject>
#include <QSocketNotifier>

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread: the handler only writes the
// signal's number into a pipe, which the event loop reads.
class QuitSignalWatcher final : public QObject {
    Q_OBJECT

public:
    explicit QuitSignalWatcher(QObject *parent = nullptr);
    ~QuitSignalWatcher() override;

signals:
    void received(int signal);

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};
