/*
 * Reads and writes named secrets through QtKeychain, turning its asynchronous jobs into blocking
 * calls with a time limit. read() and write() first ask serviceReachable(), then give runJob() a
 * function that makes the job; it is started on the application's thread while the caller waits.
 * Both sides share one JobOutcome, and its fields are read only after its promise is fulfilled. A
 * timeout, a missing application object and an unreachable service all end as Unavailable from
 * read() and false from write().
 */
#include "VideoCloudKeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <future>
#include <memory>
#include <optional>

namespace {

const QString keyringService = QStringLiteral("Tavrin Video Downloader");

// Owned jointly by the waiting call and the job's handler, so a job that finishes after the time
// limit still writes to live memory. The promise must be fulfilled last, since that is what lets
// the waiting side read the other two fields.
struct JobOutcome
{
    std::promise<void> finished;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts the job on the main thread, where QtKeychain's job queue lives, and waits for it here. A job
// that outlives the time limit is left to finish on its own; its outcome is then dropped.
std::optional<std::pair<QKeychain::Error, QByteArray>>
runJob(const std::function<QKeychain::Job *()> &make, std::chrono::milliseconds limit)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return std::nullopt;
    auto outcome = std::make_shared<JobOutcome>();
    std::future<void> done = outcome->finished.get_future();
    const auto start = [outcome, make] {
        QKeychain::Job *job = make();
        job->setAutoDelete(true);
        // Makes QtKeychain report an error when it has no keyring, where the fallback would store
        // the secret as plain text.
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finishedJob) {
            outcome->error = finishedJob->error();
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finishedJob))
                outcome->data = read->binaryData();
            outcome->finished.set_value();
        });
        job->start();
    };
    if (QThread::currentThread() == app->thread()) {
        // Blocking on the future here would stop the very event loop the job needs to finish, so a
        // nested loop runs instead. The timer also wakes processEvents(), which sleeps until an
        // event comes. Other events of the application are handled meanwhile.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(limit);
        start();
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready && timer.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        // The limit includes the time the start call spends queued behind other work of the main
        // thread.
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
        done.wait_for(limit);
    }
    if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    return std::make_pair(outcome->error, outcome->data);
}

} // namespace

VideoCloudSecretServiceKeyring::VideoCloudSecretServiceKeyring(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit)
{
}

bool VideoCloudSecretServiceKeyring::serviceReachable()
{
    // Looks for a bus before connecting, because D-Bus may launch one of its own when no address
    // is known.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))
            return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface)
        return false;
    const QStringList names = {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                               QStringLiteral("org.kde.kwalletd5")};
    for (const QString &name : names) {
        if (busInterface->isServiceRegistered(name).value())
            return true;
    }
    // A keyring that is not running still counts if the bus can start it on demand.
    const QDBusReply<QStringList> activatable = busInterface->call(QStringLiteral("ListActivatableNames"));
    if (!activatable.isValid())
        return false;
    for (const QString &name : names) {
        if (activatable.value().contains(name))
            return true;
    }
    return false;
}

VideoCloudKeyring::Lookup VideoCloudSecretServiceKeyring::read(const QString &name)
{
    if (!serviceReachable())
        return {};
    const auto outcome = runJob(
        [name] {
            auto *job = new QKeychain::ReadPasswordJob(keyringService);
            job->setKey(name);
            return job;
        },
        m_timeLimit);
    if (!outcome)
        return {};
    // Only EntryNotFound means that the keyring answered and has no such entry. Other errors, such
    // as a refused unlock, stay Unavailable, so a caller can tell "no secret" from "no answer".
    switch (outcome->first) {
    case QKeychain::NoError:
        return {Status::Found, outcome->second};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, {}};
    default:
        return {};
    }
}

bool VideoCloudSecretServiceKeyring::write(const QString &name, const QByteArray &secret)
{
    if (!serviceReachable())
        return false;
    const auto outcome = runJob(
        [name, secret] {
            auto *job = new QKeychain::WritePasswordJob(keyringService);
            job->setKey(name);
            job->setBinaryData(secret);
            return job;
        },
        m_timeLimit);
    return outcome && outcome->first == QKeychain::NoError;
}
