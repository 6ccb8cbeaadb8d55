/*
 * Carries cancel and pause requests to a child process or transfer that runs on another thread.
 * One mutex guards both flags and both attached objects, so a request comes either before an
 * attach, which then applies the stored flag, or after it, when the object is there to be acted
 * on. Cancelling is final, as nothing here clears that flag.
 */
#include "VideoDownloadCancellation.h"

#include "ChildProcess.h"

#include <csignal>
#include <exception>

bool VideoDownloadCancellation::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

bool VideoDownloadCancellation::isPaused() const
{
    std::lock_guard lock(m_lock);
    return m_paused;
}

void VideoDownloadCancellation::attachProcess(const std::shared_ptr<ChildProcess> &process)
{
    if (!process)
        return;
    bool cancelled;
    {
        std::lock_guard lock(m_lock);
        cancelled = m_cancelled;
        if (!cancelled) {
            m_process = process;
            // Sent under the lock, so that the SIGCONT of a concurrent resume cannot overtake this
            // SIGSTOP and leave the child stopped.
            if (m_paused)
                process->signalGroup(SIGSTOP);
        }
    }
    if (cancelled)
        killProcessGroup(process);
}

void VideoDownloadCancellation::attachTask(const std::shared_ptr<CancellableTask> &task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(m_lock);
        if (!m_cancelled) {
            m_task = task;
            // A transfer attached while paused must not run until it is resumed.
            if (m_paused)
                task->suspend();
            return;
        }
    }
    // Reached only when already cancelled, and outside the lock, so a task that queries this
    // handle from its cancel() does not deadlock.
    task->cancel();
}

void VideoDownloadCancellation::setPaused(bool paused)
{
    std::lock_guard lock(m_lock);
    // Stored even with nothing attached, for a later attach to apply.
    m_paused = paused;
    if (m_process)
        m_process->signalGroup(paused ? SIGSTOP : SIGCONT);
    if (m_task) {
        if (paused)
            m_task->suspend();
        else
            m_task->resume();
    }
}

void VideoDownloadCancellation::cancel()
{
    std::shared_ptr<ChildProcess> process;
    std::shared_ptr<CancellableTask> task;
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
        // Moving the pointers out means that a second cancel or a later pause finds nothing to
        // signal.
        process = std::move(m_process);
        task = std::move(m_task);
    }
    if (task)
        task->cancel();
    if (process)
        killProcessGroup(process);
}

bool VideoDownloadCancellation::performUnlessCancelled(const std::function<void()> &action)
{
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_lock);
        // The check and the action share one hold of the lock, so no cancel can slip in between
        // them.
        if (m_cancelled)
            return false;
        try {
            action();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void VideoDownloadCancellation::killProcessGroup(const std::shared_ptr<ChildProcess> &process)
{
    if (!process)
        return;
    // SIGKILL also ends a group that a pause has stopped; no SIGCONT is needed first.
    process->signalGroup(SIGKILL);
}
