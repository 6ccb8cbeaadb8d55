#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

// Hands `action` to the main thread, where it runs with the object if that still exists. Safe from any
// thread: the call is queued on the application object, which outlives every model, and the object is
// only looked at on the main thread. Calls posted from one thread run in the order they were posted.
template <typename T, typename Action>
void postToMainThread(const QPointer<T> &object, Action &&action)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [object, action = std::forward<Action>(action)]() mutable {
            if (object)
                action(*object);
        },
        Qt::QueuedConnection);
}
