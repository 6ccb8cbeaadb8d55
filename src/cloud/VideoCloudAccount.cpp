// The account's state, construction, start-up restore, sync triggers and teardown.
#include "VideoCloudAccount.h"

#include "SettingsStore.h"
#include "VideoCloudEncryptedSession.h"
#include "VideoCloudHTTPClient.h"
#include "VideoCloudSystemBrowser.h"

#include <QNetworkInformation>
#include <QThreadPool>

#include <chrono>

namespace {

const QString activeOwnerKey = QStringLiteral("video.support.activeOwner");
const QString restoreFailedText =
    QStringLiteral("Could not restore cloud sync. Your local download history is unchanged.");

// Runs work on the shared pool; the future finishes there.
template <typename F>
QFuture<std::invoke_result_t<F>> inBackground(F work)
{
    auto promise = std::make_shared<QPromise<std::invoke_result_t<F>>>();
    auto future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

VideoCloudAccount::VideoCloudAccount(const QString &file, std::shared_ptr<VideoCloudTokenVault> vault,
                                     std::shared_ptr<VideoCloudAPI> api, SettingsStore *supportDefaults,
                                     QObject *parent)
    : QObject(parent),
      m_vault(vault ? std::move(vault) : std::make_shared<VideoCloudEncryptedSession>()),
      m_api(api ? std::move(api) : std::make_shared<VideoCloudHTTPClient>()),
      m_file(file),
      m_supportDefaults(supportDefaults),
      m_historyModel(new VideoCloudHistoryModel(this))
{
    Q_ASSERT(m_supportDefaults);
    // Queued: a change made in the middle of one of our own operations asks for a sync only after it.
    connect(m_supportDefaults, &SettingsStore::valueChanged, this, &VideoCloudAccount::scheduleSync,
            Qt::QueuedConnection);
    surroundings.openURL = &openInSystemBrowser;
    surroundings.randomToken = &randomHexToken;
    surroundings.now = [] { return QDateTime::currentDateTimeUtc(); };
    surroundings.monotonic = [] { return std::chrono::steady_clock::now(); };
    m_timer.setInterval(std::chrono::seconds(60));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &VideoCloudAccount::scheduleSync);
}

VideoCloudAccount::~VideoCloudAccount()
{
    m_timer.stop();
    if (m_syncTask)
        m_syncTask->cancelled = true;
    m_scope.destroy();
}

QFuture<void> VideoCloudAccount::start(bool automaticSync)
{
    if (m_started)
        return QtFuture::makeReadyFuture();
    m_started = true;
    m_automaticSync = automaticSync;
    setRestoring(true);
    return restore().future();
}

VideoCloudOperation<void> VideoCloudAccount::restore()
{
    const qint64 generation = m_generation;
    auto reading = m_scope.wait(inBackground([file = m_file] { return readStateFile(file); }));
    const StateFileRead read = co_await reading;
    m_stateFileUntouchable = m_stateFileUntouchable || read.untouchable;
    bool failed = !read.document.ok();
    std::optional<QString> token;
    if (!failed) {
        auto loading = m_scope.wait(m_vault->load());
        const auto loaded = co_await loading;
        failed = !loaded.ok();
        if (loaded.ok())
            token = loaded.value();
    }

    if (failed) {
        setMessage(restoreFailedText);
        // Without them the next write of the state file would drop every other account's queue.
        if (read.document.ok())
            keepStoredPartitions(read.document.value());
    } else if (m_generation != generation) {
        // Someone signed in or out meanwhile: their state wins, the stored queues are kept all the same.
        keepStoredPartitions(read.document.value());
        setRestoring(false);
        co_return;
    } else {
        m_disk = read.document.value();
        m_token = token;
        if (m_token && m_disk.user) {
            setUser(m_disk.user);
            setPartition(m_disk.partitions.value(m_disk.user->id));
        }
    }

    setActiveOwner();
    if (m_automaticSync) {
        startTriggers();
        scheduleSync();
    }
    setRestoring(false);
}

void VideoCloudAccount::keepStoredPartitions(const VideoCloudDiskState &document)
{
    for (auto it = document.partitions.cbegin(); it != document.partitions.cend(); ++it) {
        if (!m_disk.partitions.contains(it.key()))
            m_disk.partitions.insert(it.key(), it.value());
    }
}

void VideoCloudAccount::startTriggers()
{
    // Reachability is watched only where the system offers a backend for it.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online)
                        scheduleSync();
                },
                Qt::QueuedConnection);
    }
    m_timer.start();
}

void VideoCloudAccount::clearSession()
{
    m_token.reset();
    setUser(std::nullopt);
    setPartition({});
    m_supportDefaults->remove(activeOwnerKey);
}

void VideoCloudAccount::setActiveOwner()
{
    if (m_user)
        m_supportDefaults->setValue(activeOwnerKey, m_user->id);
    else
        m_supportDefaults->remove(activeOwnerKey);
}

void VideoCloudAccount::setSyncing(bool syncing)
{
    m_syncingOwner = 0;
    if (m_syncing == syncing)
        return;
    m_syncing = syncing;
    emit syncingChanged();
}

void VideoCloudAccount::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit workingChanged();
}

void VideoCloudAccount::setNeedsSecurityVerification(bool value)
{
    if (m_needsSecurityVerification == value)
        return;
    m_needsSecurityVerification = value;
    emit needsSecurityVerificationChanged();
}

void VideoCloudAccount::setUser(const std::optional<VideoCloudUser> &user)
{
    if (m_user == user)
        return;
    m_user = user;
    emit userChanged();
}

void VideoCloudAccount::setPartition(const VideoCloudPartition &partition)
{
    if (m_partition == partition)
        return;
    m_partition = partition;
    m_historyModel->assign(historyItems());
    emit partitionChanged();
}

QVariant VideoCloudAccount::userForViews() const
{
    if (!m_user)
        return {};
    return QVariantMap{{QStringLiteral("id"), m_user->id},
                       {QStringLiteral("name"), m_user->name},
                       {QStringLiteral("email"), m_user->email}};
}

QVariantMap VideoCloudAccount::partitionForViews() const
{
    return {{QStringLiteral("pendingCount"), int(m_partition.pending.size())},
            {QStringLiteral("lastSync"), m_partition.lastSync.value_or(QString())}};
}

void VideoCloudAccount::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void VideoCloudAccount::setRestoring(bool value)
{
    if (m_restoring == value)
        return;
    m_restoring = value;
    emit restoringChanged();
}
