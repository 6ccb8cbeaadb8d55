// Finding the tools and warming up the engine: one harmless run in the background, once per model.
#include "VideoDownloaderModel.h"

#include "ChildProcess.h"
#include "EngineTools.h"
#include "MainThreadCall.h"
#include "RunningWork.h"
#include "TransferOwnerMark.h"

#include <condition_variable>
#include <mutex>
#include <thread>

std::optional<QString> VideoDownloaderModel::locateEngine() const
{
    return ::locateEngine(m_configuredEnginePath);
}

bool VideoDownloaderModel::hasFFmpeg() const
{
    return ::hasFFmpeg();
}

void VideoDownloaderModel::startEngineWarmUp()
{
    if (!m_sweptTransferLeftovers) {
        // What a run killed with the program left in the download folder goes at launch (and before
        // each run); a listing may be slow on a network folder, so it happens off the main thread.
        m_sweptTransferLeftovers = true;
        const auto cancellation = std::make_shared<VideoDownloadCancellation>();
        std::thread([folder = downloadFolderPath(), registration = RunningWork::shared().add(cancellation)] {
            sweepStaleTransfers(folder);
        }).detach();
    }
    if (m_engineWarmUpStarted)
        return;
    const std::optional<QString> engine = locateEngine();
    if (!engine)
        return; // a later call looks again
    m_engineWarmUpStarted = true;
    setWarmUpStatus(QStringLiteral("Warming up…"));
    const auto cancellation = std::make_shared<VideoDownloadCancellation>();
    std::thread([engine = *engine, model = QPointer(this), watchdog = warmUpWatchdog, cancellation,
                 registration = RunningWork::shared().add(cancellation)] {
        runEngineWarmUp(engine, model, watchdog, cancellation);
    }).detach();
}

// Off the main thread. A launch that fails leaves the status as it is; a run that outlasts the watchdog
// is killed, with its whole process group, and counts as unavailable.
void VideoDownloaderModel::runEngineWarmUp(const QString &enginePath, const QPointer<VideoDownloaderModel> &model,
                                           std::chrono::milliseconds watchdog,
                                           const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    if (cancellation->isCancelled())
        return;
    const auto process = ChildProcess::start({enginePath, {QStringLiteral("--ignore-config"), QStringLiteral("--version")}, {}, false});
    if (!process)
        return;
    cancellation->attachProcess(process);

    std::mutex lock;
    std::condition_variable ended;
    bool exited = false;
    std::thread guard([&] {
        std::unique_lock held(lock);
        if (!ended.wait_for(held, watchdog, [&] { return exited; })) {
            held.unlock();
            cancellation->cancel();
        }
    });
    const ChildExit exit = process->waitForExit();
    {
        std::lock_guard held(lock);
        exited = true;
    }
    ended.notify_all();
    guard.join();
    postToMainThread(model, [exit](VideoDownloaderModel &self) { self.finishWarmUp(exit); });
}

void VideoDownloaderModel::finishWarmUp(const ChildExit &exit)
{
    setWarmUpStatus(exit.succeeded() ? QStringLiteral("Ready") : QStringLiteral("Warm-up unavailable"));
}
