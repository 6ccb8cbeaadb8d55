#pragma once

#include <functional>
#include <memory>
#include <mutex>

class ChildProcess;

// A network transfer that a cancellation handle can stop, hold and continue. Implementations must
// tolerate being called from any thread.
class CancellableTask {
public:
    virtual ~CancellableTask() = default;
    virtual void cancel() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

// Shared between the model (main thread) and the thread that runs a child process or a transfer. A
// cancel that arrives before anything is attached is remembered: whatever is attached later is stopped
// at once. Pause and resume act on the child's whole process group, so helpers such as ffmpeg under
// yt-dlp stop too.
class VideoDownloadCancellation {
public:
    VideoDownloadCancellation() = default;
    VideoDownloadCancellation(const VideoDownloadCancellation &) = delete;
    VideoDownloadCancellation &operator=(const VideoDownloadCancellation &) = delete;

    bool isCancelled() const;
    bool isPaused() const;

    void attachProcess(const std::shared_ptr<ChildProcess> &process);
    void attachTask(const std::shared_ptr<CancellableTask> &task);
    void setPaused(bool paused);
    void cancel();

    // Runs the action under the handle's lock unless cancelled; returns whether it ran. A cancel that
    // arrives meanwhile waits for the action to finish. An exception thrown by the action reaches the
    // caller after the lock is released. The action must not call back into this handle.
    bool performUnlessCancelled(const std::function<void()> &action);

    // SIGKILL to the process's group when it leads one, else to the process alone; nothing once exited.
    static void killProcessGroup(const std::shared_ptr<ChildProcess> &process);

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    bool m_paused = false;
    std::shared_ptr<ChildProcess> m_process;
    std::shared_ptr<CancellableTask> m_task;
};
