#pragma once

#include <QQuickItem>
#include <QQuickWindow>

// An invisible item that reports the window it is placed in, one event-loop turn after it was created
// and after every move to another window (before that it may not be in its window yet). The main
// window's content uses it to tell the delegate which window is the main one.
class DownloaderWindowObserver : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DownloaderWindowObserver(QQuickItem *parent = nullptr);

signals:
    void received(QQuickWindow *window);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void deliverLater();
};
