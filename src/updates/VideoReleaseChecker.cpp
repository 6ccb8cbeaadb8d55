/*
 * Runs two jobs for the Updates page: fetching and judging the release feed, and installing the
 * release found there. A check goes from check() through finishCheck() to endCheck(), whichever
 * way it ends. An installation passes the tests in install(), is prepared on a pool thread, and
 * comes back through a watcher to launchScript() or failInstall(). check() clears m_latest, so
 * install() has nothing to work on until a check has found a newer release.
 */
#include "VideoReleaseChecker.h"

#include "BuildInfo.h"
#include "TextLookup.h"
#include "VideoDownloadCancellation.h"
#include "VideoReleaseBundle.h"
#include "VideoReleaseHooks.h"
#include "VideoReleaseService.h"
#include "VideoUpdateStaging.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

namespace {

using Kind = VideoReleaseError::Kind;

constexpr int RequestTimeoutMs = 15 * 1000;
// Bounds the whole fetch, however steadily bytes still trickle in.
constexpr int ResourceTimeoutMs = 20 * 1000;
// A release document is a few hundred bytes.
constexpr qint64 MaxFeedBytes = 1024 * 1024;

} // namespace

VideoReleaseChecker::VideoReleaseChecker(QObject *parent) : QObject(parent) {}

VideoReleaseChecker::~VideoReleaseChecker()
{
    // A preparation still running ends at its next step; its result is dropped with its watcher.
    if (m_preparation)
        m_preparation->cancel();
}

QString VideoReleaseChecker::runningVersion() const
{
    return BuildInfo::version();
}

void VideoReleaseChecker::check()
{
    if (m_checking || m_installing)
        return;
    setChecking(true);
    // Cleared at the start, so a failed check does not leave an earlier release on offer.
    setLatest(std::nullopt);

    QNetworkAccessManager *session = VideoReleaseService::makeSession(this);
    m_session = session;
    QNetworkReply *reply = session->get(VideoReleaseService::makeRequest(VideoReleaseService::feedURL(), RequestTimeoutMs));

    // The timer is a child of the reply and goes away with it.
    auto *whole = new QTimer(reply);
    whole->setSingleShot(true);
    connect(whole, &QTimer::timeout, reply, [this, reply] {
        finishCheck(reply, VideoReleaseError(Kind::Network, QStringLiteral("The request timed out.")));
    });
    whole->start(ResourceTimeoutMs);
    // Ends an oversized download while it is still arriving, without waiting for the finished
    // signal.
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 received, qint64) {
        if (received > MaxFeedBytes)
            finishCheck(reply, VideoReleaseError(Kind::BadServerResponse));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply, std::nullopt); });
}

void VideoReleaseChecker::finishCheck(QNetworkReply *reply, std::optional<VideoReleaseError> failure)
{
    // The timer, the size limit and the finished signal can each end a check; the first one wins
    // and later calls stop here. Replies are children of their session, so one left from an
    // earlier check is told apart by its parent.
    if (!m_checking || !m_session || reply->parent() != m_session)
        return;
    std::optional<VideoPublicRelease> found;
    if (!failure)
        failure = VideoReleaseService::replyError(reply);
    if (!failure) {
        // Asking for one byte over the limit tells a body of exactly the limit from a larger one.
        const QByteArray body = reply->read(MaxFeedBytes + 1);
        if (body.size() > MaxFeedBytes) {
            failure = VideoReleaseError(Kind::BadServerResponse);
        } else {
            const auto decoded = VideoPublicRelease::fromJson(body);
            if (!decoded.ok())
                failure = decoded.error();
            else if (auto invalid = decoded.value().validate())
                failure = *invalid;
            else
                found = decoded.value();
        }
    }
    // Without a failure, found is always set, so the next branch may dereference it. An installed
    // build number that is not numeric reads as 0, and since a validated build is above 0, a
    // release of the same version then counts as newer.
    if (failure) {
        setMessage(VideoReleaseText::checkFailedPrefix + failure->description());
    } else if (found->isNewer(BuildInfo::version(), BuildInfo::buildNumber().toLongLong())) {
        setLatest(found);
        setMessage(localized(QStringLiteral("Version")) + QLatin1Char(' ') + found->version);
    } else {
        setMessage(VideoReleaseText::upToDate);
    }
    endCheck();
}

void VideoReleaseChecker::endCheck()
{
    if (m_session) {
        // Cancels anything still running on it.
        const auto replies = m_session->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies) {
            // abort() on a running reply emits finished, and m_checking is still set at this
            // point, so finishCheck() would otherwise be entered a second time.
            reply->disconnect(this);
            reply->abort();
        }
        // Deletion is deferred because this can run inside a signal of a reply that the session
        // owns.
        m_session->deleteLater();
        m_session = nullptr;
    }
    // The session is let go first, so a handler of checkFinished can start a new check.
    setChecking(false);
    emit checkFinished();
}

void VideoReleaseChecker::install()
{
    if (m_installing || !m_latest)
        return;
    setInstalling(true);
    setMessage(localized(QStringLiteral("Downloading")));

    // An unset hook counts as a refusal. These tests come before any download, so a copy that
    // cannot install fails at once.
    if (!VideoReleaseHooks::canInstallNow || !VideoReleaseHooks::canInstallNow())
        return failInstall(VideoReleaseError(Kind::ResourceUnavailable));
    if (VideoReleaseService::publicKey().isEmpty())
        return failInstall(VideoReleaseError::noSigningKey());
    // Disk images cannot be mounted without privileges here.
    if (m_latest->archiveExtension() != QLatin1String("zip"))
        return failInstall(VideoReleaseError(Kind::UnsupportedURL));
    // A folder given through setRunningBundle() takes precedence over the one found from the
    // executable.
    const std::optional<QString> bundle = m_runningBundle ? m_runningBundle : VideoReleaseBundle::runningBundle();
    if (!bundle)
        return failInstall(VideoReleaseError(Kind::UnsupportedURL));

    // Shared with the worker, so the destructor can cancel the preparation through m_preparation.
    auto cancellation = std::make_shared<VideoDownloadCancellation>();
    m_preparation = cancellation;
    auto promise = std::make_shared<QPromise<VideoReleaseResult<QString>>>();
    QFuture<VideoReleaseResult<QString>> future = promise->future();
    auto *watcher = new QFutureWatcher<VideoReleaseResult<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_preparation.reset();
        const VideoReleaseResult<QString> result = watcher->future().result();
        if (!result.ok())
            return failInstall(result.error());
        launchScript(result.value());
    });
    watcher->setFuture(future);
    // The worker gets copies and shared pointers but never this object, so it can outlive the
    // checker. finish() is what makes the watcher report back.
    QThreadPool::globalInstance()->start(
        [promise, path = *bundle, release = *m_latest, cancellation] {
            promise->start();
            promise->addResult(VideoUpdateStaging::prepareUpdate(path, release, cancellation));
            promise->finish();
        });
}

void VideoReleaseChecker::launchScript(const QString &script)
{
    // Asked again because downloads may have started during the preparation. The quit hook is
    // tested before the launch, since the script waits for this process to end.
    if (!VideoReleaseHooks::canInstallNow || !VideoReleaseHooks::quitForUpdate || !VideoReleaseHooks::canInstallNow())
        return failInstall(VideoReleaseError(Kind::CannotCreateFile));
    // Detached: the script must outlive this process, which it waits for.
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({script, QString::number(::getpid())});
    if (!process.startDetached())
        return failInstall(VideoReleaseError(Kind::FileSystem, process.errorString()));
    // Quitting comes only after the script has started; if the launch fails, the program keeps
    // running and shows the error.
    VideoReleaseHooks::quitForUpdate();
    setInstalling(false);
}

// The message and the state are settled before installFinished, so its handlers read the final
// values.
void VideoReleaseChecker::failInstall(const VideoReleaseError &error)
{
    setMessage(error.description());
    setInstalling(false);
    emit installFinished();
}

// Like the setters below, this stores the value before emitting, so handlers read the new one, and
// stays silent when nothing changed.
void VideoReleaseChecker::setChecking(bool value)
{
    if (m_checking != value) {
        m_checking = value;
        emit checkingChanged();
    }
}

void VideoReleaseChecker::setInstalling(bool value)
{
    if (m_installing != value) {
        m_installing = value;
        emit installingChanged();
    }
}

void VideoReleaseChecker::setMessage(const QString &value)
{
    if (m_message != value) {
        m_message = value;
        emit messageChanged();
    }
}

void VideoReleaseChecker::setLatest(const std::optional<VideoPublicRelease> &value)
{
    if (m_latest != value) {
        m_latest = value;
        emit latestChanged();
    }
}
