/*
 * Runs a program under a forked keeper process, reads its output through a pipe and reports how it
 * ended. start() forks the keeper, the keeper forks the child, and a report on a second pipe tells
 * whether exec worked. From then on signals go to the child or its group, while waiting is done on
 * the keeper, which ends the way the child did. m_mutex guards m_reaped and m_exit and keeps the
 * keeper from being reaped while a signal is sent. runChildProcess ties the steps together, from
 * start to exit status.
 */
#include "ChildProcess.h"

#include "VideoDownloadCancellation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include <vector>

extern char **environ;

namespace {

// The status is the keeper's, which repeats the child's: a child that exits with 3 gives code 3,
// one killed by SIGTERM gives that signal.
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

namespace {

// What the keeper tells the program once the child has exec'd (error 0) or failed to.
struct LaunchReport {
    pid_t child = -1;
    int error = 0;
};

// The signal the kernel sends the keeper when the thread that started it ends (with the program, for
// a kill -9 too).
constexpr int ProgramGoneSignal = SIGUSR2;

// Everything below runs in forked copies of this multi-threaded program: only async-signal-safe calls,
// no allocation, no locks.

bool writeAll(int fd, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        // A pipe may take only part of the data, so the loop goes on with the rest.
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

ssize_t readAll(int fd, void *data, size_t size)
{
    char *bytes = static_cast<char *>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and errors both end the loop; a short count tells the caller that the full
        // record never came.
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// exec resets caught signals by itself but keeps ignored ones ignored, so without this the child
// would inherit, say, an ignored SIGPIPE.
void resetSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &action, nullptr);
    }
}

// The pointers lead into locals of start(). They stay valid in the forked copies because fork
// duplicates the memory.
struct LaunchPlan {
    const char *program;
    char *const *argv;
    const char *workingDirectory; // null: inherit
    int outputFd;                 // write end of the output pipe, or -1 for /dev/null
};

// The child proper: its own process group, killed when its keeper goes, then the program.
[[noreturn]] void execChild(const LaunchPlan &plan, pid_t keeper, int reportFd)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The keeper may have died before the death signal was set, and then no signal would ever
    // come. A changed parent pid reveals that.
    if (::getppid() != keeper)
        ::_exit(127);
    ::setpgid(0, 0);
    int error = 0;
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int sink = plan.outputFd >= 0 ? plan.outputFd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Descriptors made by dup2 do not close on exec, unlike the ones they are copied from, so just
    // these three survive.
    if (input < 0 || sink < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(sink, STDOUT_FILENO) < 0
        || ::dup2(sink, STDERR_FILENO) < 0)
        error = errno;
    if (!error && plan.workingDirectory && ::chdir(plan.workingDirectory) != 0)
        error = errno;
    if (!error) {
        // Nothing of this program but the three standard streams reaches the child.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // Signals have been blocked since start(). They are unblocked only after the reset, so no
        // handler of the program can run here.
        resetSignals();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(plan.program, plan.argv, environ);
        error = errno;
    }
    // Reached only when a step failed, since a successful exec does not return.
    writeAll(reportFd, &error, sizeof error);
    ::_exit(127);
}

// The keeper: a forked copy of this program that starts the child, waits for it and ends as it ended.
// The kernel signals it when the program's starting thread ends, however the program ended; it then
// kills the child's whole group, so no helper of the child outlives the program either. It stays
// outside that group, so pausing the group never stops it.
[[noreturn]] void runKeeper(const LaunchPlan &plan, pid_t program, int reportFd)
{
    // With SIGCHLD inherited as ignored, the kernel would discard the child's status and waitpid
    // could not get it.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
    ::sigaction(ProgramGoneSignal, &action, nullptr);
    LaunchReport report;
    ::prctl(PR_SET_PDEATHSIG, ProgramGoneSignal);
    // The same race as in execChild: the program may have gone before the death signal was set.
    if (::getppid() != program) {
        report.error = ECHILD;
        writeAll(reportFd, &report, sizeof report);
        ::_exit(127);
    }
    // Brings the child's errno back. The keeper closes its own write end after the fork, or the
    // read below would never see the end of the pipe.
    int childReport[2];
    if (::pipe2(childReport, O_CLOEXEC) != 0) {
        report.error = errno;
        writeAll(reportFd, &report, sizeof report);
        ::_exit(127);
    }
    const pid_t keeper = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        execChild(plan, keeper, childReport[1]);
    ::close(childReport[1]);
    // While the keeper held this write end, the program's reader would see no end of output until
    // the keeper itself ended.
    if (plan.outputFd >= 0)
        ::close(plan.outputFd);
    if (child < 0) {
        report.error = errno;
        writeAll(reportFd, &report, sizeof report);
        ::_exit(127);
    }
    ::setpgid(child, child);
    int error = 0;
    // Waiting here also means that the program learns the pid only once the child has had its
    // group set up, so signalGroup can be used at once.
    if (readAll(childReport[0], &error, sizeof error) != ssize_t(sizeof error))
        error = 0; // closed on exec: the program runs
    report.child = child;
    report.error = error;
    // Sent before close_range closes the pipe it travels on. After that the keeper holds none of
    // the program's files or sockets open.
    writeAll(reportFd, &report, sizeof report);
    ::close_range(3, ~0U, 0);

    // Both signals are still blocked, so one that arrives between waitpid and sigwaitinfo stays
    // pending instead of being lost.
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    sigaddset(&waited, ProgramGoneSignal);
    int status = 0;
    for (;;) {
        // SIGCHLD also comes when the child is paused or resumed, so each wake-up asks again
        // whether it has really ended.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        siginfo_t info;
        // The loop goes on after the kill, so that waitpid still collects the child's status.
        if (::sigwaitinfo(&waited, &info) == ProgramGoneSignal) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
        }
    }
    if (WIFSIGNALED(status)) {
        // End the same way, without a core dump of this copy of the program.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The signal has to be at its default action and unblocked to end the keeper. SIGKILL
        // follows for a signal that does not end a process.
        const int signal = WTERMSIG(status);
        ::sigaction(signal, &action, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
        ::kill(::getpid(), SIGKILL);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

} // namespace

// Blocks until the child has exec'd or failed to. On failure it returns null with the reason in
// `error`, if given, and leaves no descriptor or keeper behind. The calling thread must live as
// long as the child, because its end makes the keeper kill the child.
std::shared_ptr<ChildProcess> ChildProcess::start(const Options &options, QString *error)
{
    auto fail = [&](const QString &reason) -> std::shared_ptr<ChildProcess> {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (options.program.isEmpty())
        return fail(QStringLiteral("No program to start"));

    int output[2] = {-1, -1};
    if (options.captureOutput && pipe2(output, O_CLOEXEC) != 0)
        return fail(errnoText("pipe", errno));
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        // Saved first, because close may change errno.
        const int code = errno;
        if (output[0] >= 0) {
            close(output[0]);
            close(output[1]);
        }
        return fail(errnoText("pipe", code));
    }

    // Everything the forked copies need is prepared here: they may not allocate.
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(options.arguments.size() + 1);
    argumentBytes.push_back(QFile::encodeName(options.program));
    for (const QString &argument : options.arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    argv.reserve(argumentBytes.size() + 1);
    // The pointers lead into argumentBytes, which must stay unchanged until the fork. execve needs
    // the null at the end: a program with two arguments fills four slots.
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray workingDirectory = QFile::encodeName(options.workingDirectory);
    // execve does not search PATH, so the program has to be given as a path.
    const LaunchPlan plan{argv[0], argv.data(), workingDirectory.isEmpty() ? nullptr : workingDirectory.constData(),
                          output[1]};

    // No handler of this program may run in a forked copy before it has reset them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t program = getpid();
    const pid_t keeper = fork();
    if (keeper == 0)
        runKeeper(plan, program, report[1]);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // With this end closed here, a keeper that dies without reporting shows up below as a short
    // read instead of a hang.
    close(report[1]);
    if (output[1] >= 0)
        close(output[1]);
    if (keeper < 0) {
        close(report[0]);
        if (output[0] >= 0)
            close(output[0]);
        return fail(QStringLiteral("Could not start %1: %2").arg(options.program, QString::fromLocal8Bit(strerror(forkError))));
    }

    LaunchReport launched;
    const bool reported = readAll(report[0], &launched, sizeof launched) == ssize_t(sizeof launched);
    close(report[0]);
    if (!reported || launched.error != 0 || launched.child <= 0) {
        int status = 0;
        // The keeper ends by itself after a failed launch; it is reaped here because no
        // ChildProcess will exist to do it.
        while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
        }
        if (output[0] >= 0)
            close(output[0]);
        const int code = reported && launched.error != 0 ? launched.error : ECHILD;
        return fail(QStringLiteral("Could not start %1: %2").arg(options.program, QString::fromLocal8Bit(strerror(code))));
    }

    std::shared_ptr<ChildProcess> process(new ChildProcess);
    process->m_pid = launched.child;
    process->m_keeper = keeper;
    process->m_outputFd = output[0];
    return process;
}

ChildProcess::~ChildProcess()
{
    if (m_outputFd >= 0)
        close(m_outputFd);
    bool reaped;
    {
        // The lock covers only the check and the kill: waitForExit takes m_mutex itself and must
        // be called without it.
        std::lock_guard lock(m_mutex);
        reaped = m_reaped;
        if (!reaped && !exitedLocked()) {
            if (getpgid(m_pid) == m_pid)
                ::kill(-m_pid, SIGKILL);
            ::kill(m_pid, SIGKILL);
        }
    }
    // Never leave a zombie behind.
    if (!reaped)
        waitForExit();
}

// The caller holds m_mutex. The keeper's end is what counts, and it comes after the child's.
bool ChildProcess::exitedLocked()
{
    if (m_reaped)
        return true;
    siginfo_t info;
    // With WNOHANG, waitid also succeeds when nothing has ended. The zeroed si_pid then tells that
    // case from a real exit.
    std::memset(&info, 0, sizeof info);
    // WNOWAIT: look without reaping, so the pid stays ours until waitForExit takes it.
    while (waitid(P_PID, static_cast<id_t>(m_keeper), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == m_keeper;
}

bool ChildProcess::isRunning()
{
    std::lock_guard lock(m_mutex);
    return !exitedLocked();
}

bool ChildProcess::leadsProcessGroup()
{
    std::lock_guard lock(m_mutex);
    // After reaping, the pid may belong to another process, so it is not looked up any more.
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
    // A negative pid addresses the whole group, which is right only while the child leads it;
    // otherwise the child alone is signalled.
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
    // An interrupted poll counts as a timeout, which returns control to the caller's loop.
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return ReadStatus::Timeout;
    // A hang-up is not a failure: read still delivers what is left in the pipe and then returns 0.
    if (ready < 0 || (descriptor.revents & POLLNVAL))
        return ReadStatus::Failed;
    char buffer[65536];
    const ssize_t count = read(m_outputFd, buffer, sizeof buffer);
    if (count > 0) {
        out.append(buffer, count);
        return ReadStatus::Data;
    }
    if (count == 0)
        return ReadStatus::EndOfOutput;
    if (errno == EINTR || errno == EAGAIN)
        return ReadStatus::Timeout;
    return ReadStatus::Failed;
}

// May be called repeatedly and from several threads; later calls return the stored result.
ChildExit ChildProcess::waitForExit()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_reaped)
            return m_exit;
    }
    // Wait without reaping and without the lock, so signals can still be sent meanwhile.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(m_keeper), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(m_mutex);
    // Two threads can both get past the wait above; the first one here reaps and the second finds
    // m_reaped set.
    if (!m_reaped) {
        int status = 0;
        pid_t result;
        do {
            result = waitpid(m_keeper, &status, 0);
        } while (result < 0 && errno == EINTR);
        // If the status could not be collected, the run is reported as killed rather than as a
        // clean exit with 0.
        m_exit = result == m_keeper ? decodeStatus(status) : ChildExit{true, 0, SIGKILL};
        m_reaped = true;
    }
    return m_exit;
}

std::optional<ChildExit> ChildProcess::exitStatus()
{
    std::lock_guard lock(m_mutex);
    // Stays empty until waitForExit has reaped the keeper, even if the child has already ended.
    if (!m_reaped)
        return std::nullopt;
    return m_exit;
}

void LineSplitter::feed(const QByteArray &bytes, const std::function<void(const QByteArray &)> &onLine)
{
    for (char c : bytes) {
        // "ab\r\ncd" delivers "ab" once, because the empty piece between \r and \n is skipped, and
        // keeps "cd" for the next chunk or finish().
        if (c == '\n' || c == '\r') {
            if (!m_pending.isEmpty())
                onLine(m_pending);
            m_pending.clear();
            m_overflowing = false;
            continue;
        }
        if (m_overflowing)
            continue;
        // A line longer than m_max is cut: its first m_max bytes are delivered at the line end and
        // the rest is dropped.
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

DrainEnd drainOutput(ChildProcess &process, const std::function<bool()> &shouldStop,
                     const std::function<void(const QByteArray &)> &onData)
{
    QByteArray chunk;
    bool exitedSeen = false;
    for (;;) {
        if (shouldStop && shouldStop())
            return DrainEnd::Stopped;
        chunk.clear();
        // The 100 ms limit makes sure shouldStop is asked regularly while the child is silent.
        switch (process.readOutput(chunk, 100)) {
        case ChildProcess::ReadStatus::Data:
            onData(chunk);
            continue;
        case ChildProcess::ReadStatus::EndOfOutput:
            return DrainEnd::EndOfOutput;
        case ChildProcess::ReadStatus::Failed:
            // Nobody reads the pipe after this, so a child left running could block on a full pipe
            // and never exit.
            process.signalGroup(SIGKILL);
            return DrainEnd::ReadFailed;
        case ChildProcess::ReadStatus::Timeout:
            // A helper that inherited the pipe can keep it open after the child ends, so the end
            // of output may not come. The first timeout after the exit allows one more read for
            // late data; the second ends the drain.
            if (!process.isRunning()) {
                if (exitedSeen)
                    return DrainEnd::EndOfOutput;
                exitedSeen = true;
            }
            continue;
        }
    }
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
    // No stop test is passed, so the drain lasts until the output ends or fails. The last line, if
    // it has no line break, comes from finish() below.
    result.readFailed = drainOutput(*process, {}, [&](const QByteArray &chunk) { splitter.feed(chunk, deliver); })
        == DrainEnd::ReadFailed;
    splitter.finish(deliver);
    result.exit = process->waitForExit();
    return result;
}
