#include "DownloaderWindowObserver.h"

#include <QPointer>

DownloaderWindowObserver::DownloaderWindowObserver(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void DownloaderWindowObserver::componentComplete()
{
    QQuickItem::componentComplete();
    deliverLater();
}

void DownloaderWindowObserver::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange)
        deliverLater();
}

void DownloaderWindowObserver::deliverLater()
{
    QPointer<DownloaderWindowObserver> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->window())
            emit self->received(self->window());
    }, Qt::QueuedConnection);
}
