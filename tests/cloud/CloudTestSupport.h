#pragma once

#include <QFuture>
#include <QtTest>

// Waits for a cloud operation while the event loop runs (network replies and queued continuations
// need it), then returns its result.
template <typename T>
T awaitResult(QFuture<T> future, int timeoutMs = 60000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        qFatal("cloud operation did not finish");
    if (future.isCanceled())
        qFatal("cloud operation was cancelled");
    return future.result();
}

inline void awaitDone(QFuture<void> future, int timeoutMs = 60000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        qFatal("cloud operation did not finish");
}
