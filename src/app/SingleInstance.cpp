#include "SingleInstance.h"

#include "AppPaths.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace SingleInstance {

namespace {

constexpr auto Background = "--background";
constexpr int ServerReadTimeoutMs = 5000;

QString runtimeDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// Waits for the socket to become ready for `events` until the deadline; false on time-out or error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready > 0)
            return (p.revents & (events | POLLHUP)) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<Request> requestFromArguments(const QStringList &arguments)
{
    bool background = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String(Background))
            background = true;
        else
            return Request{Request::Kind::Open, argument};
    }
    if (background)
        return std::nullopt;
    return Request{};
}

QString socketPath()
{
    return runtimeDirectory() + QStringLiteral("/tavrin-video-downloader/instance");
}

QByteArray encode(const std::optional<Request> &request)
{
    if (!request)
        return "none\n";
    if (request->kind == Request::Kind::Show)
        return "show\n";
    return "open " + request->link.toUtf8().toBase64() + '\n';
}

std::optional<Request> decode(const QByteArray &line)
{
    if (line == "show")
        return Request{};
    if (!line.startsWith("open "))
        return std::nullopt;
    const auto bytes = QByteArray::fromBase64Encoding(line.mid(5), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return Request{Request::Kind::Open, QString::fromUtf8(*bytes)};
}

bool handOff(const std::optional<Request> &request, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool confirmed = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        QByteArray message = encode(request);
        qsizetype sent = 0;
        while (sent < message.size() && waitFor(fd, POLLOUT, deadline)) {
            const ssize_t n = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
            if (n > 0)
                sent += n;
        }
        QByteArray answer;
        while (sent == message.size() && !answer.contains('\n') && waitFor(fd, POLLIN, deadline)) {
            char buffer[16];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
            if (n > 0)
                answer.append(buffer, n);
        }
        confirmed = answer == "ok\n";
    }
    ::close(fd);
    return confirmed;
}

} // namespace SingleInstance

SingleInstanceServer::SingleInstanceServer(QObject *parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceServer::accept);
}

SingleInstanceServer::~SingleInstanceServer()
{
    m_server.close(); // removes the socket file while we still hold the lock
}

bool SingleInstanceServer::listen(QString *error)
{
    const QString path = SingleInstance::socketPath();
    // Only our own folder is created and made private: the runtime folder above it may be shared, and
    // its mode is not ours to change.
    const QString folder = QFileInfo(path).absolutePath();
    struct stat old {};
    if (::lstat(QFile::encodeName(folder).constData(), &old) == 0 && S_ISSOCK(old.st_mode))
        ::unlink(QFile::encodeName(folder).constData()); // an earlier version's socket had this name
    if (!AppPaths::ensurePrivateDirectory(folder, error))
        return false;
    // Whoever holds the lock is, or is about to become, the running instance. A lock left behind by a
    // process that is gone is taken over; age alone never makes a live instance's lock stale.
    m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (!held && error)
            *error = QStringLiteral("Could not create the lock file beside %1.").arg(path);
        return false;
    }
    QLocalServer::removeServer(path); // a socket file left by an instance that did not end cleanly
    if (!m_server.listen(path)) {
        if (error)
            *error = m_server.errorString();
        m_lock.reset();
        return false;
    }
    return true;
}

void SingleInstanceServer::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only this user's own processes may ask anything of the program.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
            || peer.uid != ::getuid()) {
            socket->abort();
            continue;
        }
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(SingleInstance::ServerReadTimeoutMs);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                if (buffer->size() > SingleInstance::MaxMessageBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = buffer->left(end);
            buffer->clear();
            socket->write("ok\n");
            socket->disconnectFromServer();
            if (const auto request = SingleInstance::decode(line))
                emit requested(*request);
        });
    }
}
