// The kinds of model copies and the worker slots.
#include "VideoDownloaderModel.h"

#include "VideoCloudAccount.h"

VideoDownloaderModel *VideoDownloaderModel::makeWorker(QObject *parent) const
{
    return new VideoDownloaderModel(m_defaults, m_configuredEnginePath, m_sessionJar, m_cloud, true, parent);
}

// A model given no account (the main model, queue and track workers) has one of its own: signed out,
// with the default state file, vault and service client; nothing is read or sent until it is started.
std::shared_ptr<VideoCloudAccount> VideoDownloaderModel::makeCloudAccount() const
{
    return std::make_shared<VideoCloudAccount>(VideoCloudAccount::defaultStateFile(), nullptr, nullptr, m_defaults);
}

// Starts queued jobs on worker copies up to the concurrency limit. Until the queue runner exists there is
// never a queued job to start.
void VideoDownloaderModel::fillWorkerSlots()
{
}
