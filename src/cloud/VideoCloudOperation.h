#pragma once

#include "VideoCloudError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QSet>

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

// The account's asynchronous operations are coroutines on the main thread: each runs until its first
// `co_await` of a QFuture and resumes from the owner's event loop when that future finishes, never from
// inside the code that finished it. An operation starts when it is called; its result is a QFuture.
//
// Await a named awaiter (`auto reply = scope.wait(f); … co_await reply;`): g++ 12 destroys some
// temporaries of a `co_await` expression twice.

template <typename R>
struct VideoCloudOperationReturn
{
    QPromise<R> promise;
    void return_value(R value)
    {
        promise.addResult(std::move(value));
        promise.finish();
    }
};

template <>
struct VideoCloudOperationReturn<void>
{
    QPromise<void> promise;
    void return_void() { promise.finish(); }
};

template <typename R>
class VideoCloudOperation
{
public:
    struct promise_type : VideoCloudOperationReturn<R>
    {
        VideoCloudOperation get_return_object()
        {
            this->promise.start();
            return VideoCloudOperation(this->promise.future());
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void unhandled_exception() { std::terminate(); }
    };

    QFuture<R> future() const { return m_future; }

private:
    explicit VideoCloudOperation(QFuture<R> future) : m_future(std::move(future)) {}
    QFuture<R> m_future;
};

// The coroutines of one owner that are waiting. A waiting coroutine is resumed only while its owner
// lives; when the owner goes, destroy() ends every one of them where it waits (their futures, if any,
// are cancelled), so no late result ever touches a destroyed object.
class VideoCloudCoroutineScope
{
public:
    explicit VideoCloudCoroutineScope(QObject *owner) : m_owner(owner) {}
    ~VideoCloudCoroutineScope() { destroy(); }
    VideoCloudCoroutineScope(const VideoCloudCoroutineScope &) = delete;
    VideoCloudCoroutineScope &operator=(const VideoCloudCoroutineScope &) = delete;

    void destroy()
    {
        // Destroying one frame may cancel a future another frame waits for; that resumes nothing here,
        // because the resumption is a queued call that checks the set first.
        const QSet<void *> waiting = std::exchange(m_waiting, {});
        for (void *address : waiting)
            std::coroutine_handle<>::from_address(address).destroy();
    }

    template <typename R>
    struct Awaiter
    {
        VideoCloudCoroutineScope *scope;
        QFuture<R> future;

        bool await_ready() const { return future.isFinished(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            scope->m_waiting.insert(handle.address());
            auto *watcher = new QFutureWatcher<R>(scope->m_owner);
            QObject::connect(watcher, &QFutureWatcherBase::finished, scope->m_owner,
                             [scope = scope, watcher, handle] {
                                 watcher->deleteLater();
                                 if (scope->m_waiting.remove(handle.address()))
                                     handle.resume();
                             });
            watcher->setFuture(future);
        }
        // A future that ended without a value (its producer went away) reads as a cancellation.
        R await_resume() const
        {
            if constexpr (!std::is_void_v<R>) {
                if (future.resultCount() > 0)
                    return future.result();
                if constexpr (std::is_constructible_v<R, VideoCloudError>)
                    return R(VideoCloudError::cancelled());
                else
                    return R();
            }
        }
    };

    template <typename R>
    Awaiter<R> wait(QFuture<R> future)
    {
        return {this, std::move(future)};
    }

private:
    QObject *m_owner;
    QSet<void *> m_waiting;
};
