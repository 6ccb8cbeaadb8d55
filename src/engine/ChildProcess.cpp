#include "ChildProcess.h"

#include "VideoDownloadCancellation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace {

ChildExit decodeStatus(int status)
{
    ChildExit result;
    if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    }
    return result;
}

QString errnoText(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(strerror(error)));
}

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::start(const Options &options, QString *error)
{
    auto fail = [&](const QString &reason) -> std::shared_ptr<ChildProcess> {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (options.program.isEmpty())
        return fail(QStringLiteral("No program to start"));

    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail(errnoText("pipe", errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const QByteArray workingDirectory = options.workingDirectory.toLocal8Bit();
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so pause and cancel reach the helpers it starts (ffmpeg under yt-dlp).
    // Signal mask and dispositions are reset: the child must not inherit what this program blocks.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigmask(&attributes, &emptyMask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(options.arguments.size() + 1);
    argumentBytes.push_back(options.program.toLocal8Bit());
    for (const QString &argument : options.arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    argv.reserve(argumentBytes.size() + 1);
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    if (spawnError != 0) {
        close(fds[0]);
        return fail(QStringLiteral("Could not start %1: %2")
                        .arg(options.program, QString::fromLocal8Bit(strerror(spawnError))));
    }

    std::shared_ptr<ChildProcess> process(new ChildProcess);
    process->m_pid = pid;
    process->m_outputFd = fds[0];
    return process;
}

ChildProcess::~ChildProcess()
{
    if (m_outputFd >= 0)
        close(m_outputFd);
    bool reaped;
    {
        std::lock_guard lock(m_mutex);
        reaped = m_reaped;
        if (!reaped && !exitedLocked())
            ::kill(-m_pid, SIGKILL);
    }
    // Never leave a zombie behind.
    if (!reaped)
        waitForExit();
}

bool ChildProcess::exitedLocked()
{
    if (m_reaped)
        return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // WNOWAIT: look without reaping, so the pid stays ours until waitForExit takes it.
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == m_pid;
}

bool ChildProcess::isRunning()
{
    std::lock_guard lock(m_mutex);
    return !exitedLocked();
}

bool ChildProcess::leadsProcessGroup()
{
    std::lock_guard lock(m_mutex);
    return !m_reaped && getpgid(m_pid) == m_pid;
}

bool ChildProcess::signalProcess(int signal)
{
    std::lock_guard lock(m_mutex);
    if (exitedLocked())
        return false;
    return ::kill(m_pid, signal) == 0;
}

bool ChildProcess::signalGroup(int signal)
{
    std::lock_guard lock(m_mutex);
    if (exitedLocked())
        return false;
    if (getpgid(m_pid) == m_pid)
        return ::kill(-m_pid, signal) == 0;
    return ::kill(m_pid, signal) == 0;
}

ChildProcess::ReadStatus ChildProcess::readOutput(QByteArray &out, int timeoutMs)
{
    if (m_outputFd < 0)
        return ReadStatus::EndOfOutput;
    pollfd descriptor{m_outputFd, POLLIN, 0};
    const int ready = poll(&descriptor, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return ReadStatus::Timeout;
    if (ready < 0)
        return ReadStatus::EndOfOutput;
    char buffer[65536];
    const ssize_t count = read(m_outputFd, buffer, sizeof buffer);
    if (count > 0) {
        out.append(buffer, count);
        return ReadStatus::Data;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return ReadStatus::Timeout;
    return ReadStatus::EndOfOutput;
}

ChildExit ChildProcess::waitForExit()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_reaped)
            return m_exit;
    }
    // Wait without reaping and without the lock, so signals can still be sent meanwhile.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(m_mutex);
    if (!m_reaped) {
        int status = 0;
        pid_t result;
        do {
            result = waitpid(m_pid, &status, 0);
        } while (result < 0 && errno == EINTR);
        m_exit = result == m_pid ? decodeStatus(status) : ChildExit{true, 0, SIGKILL};
        m_reaped = true;
    }
    return m_exit;
}

std::optional<ChildExit> ChildProcess::exitStatus()
{
    std::lock_guard lock(m_mutex);
    if (!m_reaped)
        return std::nullopt;
    return m_exit;
}

void LineSplitter::feed(const QByteArray &bytes, const std::function<void(const QByteArray &)> &onLine)
{
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            if (!m_pending.isEmpty())
                onLine(m_pending);
            m_pending.clear();
            m_overflowing = false;
            continue;
        }
        if (m_overflowing)
            continue;
        if (m_pending.size() >= m_max) {
            m_overflowing = true;
            continue;
        }
        m_pending.append(c);
    }
}

void LineSplitter::finish(const std::function<void(const QByteArray &)> &onLine)
{
    if (!m_pending.isEmpty())
        onLine(m_pending);
    m_pending.clear();
    m_overflowing = false;
}

ChildRunResult runChildProcess(const ChildProcess::Options &options,
                               const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                               const std::function<void(const QString &)> &onLine)
{
    ChildRunResult result;
    auto process = ChildProcess::start(options, &result.launchError);
    if (!process)
        return result;
    result.launched = true;
    if (cancellation)
        cancellation->attachProcess(process);

    LineSplitter splitter;
    auto deliver = [&](const QByteArray &line) {
        if (onLine)
            onLine(QString::fromUtf8(line));
    };
    QByteArray chunk;
    bool exitedSeen = false;
    for (;;) {
        chunk.clear();
        const auto status = process->readOutput(chunk, 100);
        if (status == ChildProcess::ReadStatus::Data) {
            splitter.feed(chunk, deliver);
            continue;
        }
        if (status == ChildProcess::ReadStatus::EndOfOutput)
            break;
        // Timeout: if the process is gone, a grandchild may still hold the pipe; drain once more and stop.
        if (!process->isRunning()) {
            if (exitedSeen)
                break;
            exitedSeen = true;
        }
    }
    splitter.finish(deliver);
    result.exit = process->waitForExit();
    return result;
}
