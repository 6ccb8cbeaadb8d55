#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

// How a child ended: a normal exit with its code, or death by a signal.
struct ChildExit {
    bool signaled = false;
    int code = 0;   // exit code when !signaled
    int signal = 0; // terminating signal when signaled

    bool succeeded() const { return !signaled && code == 0; }
};

// One child process leading its own process group, with stdout and stderr merged into one pipe. It
// never outlives the program: a small keeper (a forked copy of this program that only waits) starts it
// and kills its whole group when the thread that called start() ends, which includes any end of the
// program, kill -9 too. So the thread that starts a child must wait for it (waitForExit) before it
// ends. Every signal goes through this object, which refuses to signal a process it has already
// reaped: once reaped, the pid may belong to somebody else.
class ChildProcess {
public:
    struct Options {
        QString program;             // absolute path; no shell is involved
        QStringList arguments;       // argv[1..]
        QString workingDirectory;    // empty: inherit
        bool captureOutput = true;   // false: stdout and stderr go to /dev/null
    };

    // Failed: poll or read on the pipe failed (not an interruption); the output is lost from there on.
    enum class ReadStatus { Data, Timeout, EndOfOutput, Failed };

    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program. On failure returns nullptr and, when asked, a readable reason.
    static std::shared_ptr<ChildProcess> start(const Options &options, QString *error = nullptr);

    // The program's pid, which is also its process group's id.
    pid_t pid() const { return m_pid; }

    // True until the process has exited (a zombie counts as exited).
    bool isRunning();
    // True while this process is the leader of its own process group.
    bool leadsProcessGroup();

    // Signals the process alone, or its whole group. Both do nothing and return false once it exited.
    bool signalProcess(int signal);
    bool signalGroup(int signal);

    // Waits up to timeoutMs for output and appends what is there to `out`.
    ReadStatus readOutput(QByteArray &out, int timeoutMs);

    // Blocks until the process exits and reaps it. Later calls return the same status.
    ChildExit waitForExit();
    std::optional<ChildExit> exitStatus();

private:
    ChildProcess() = default;
    bool exitedLocked();

    pid_t m_pid = -1;    // the program
    pid_t m_keeper = -1; // our direct child, which ends as the program ended
    int m_outputFd = -1;
    std::mutex m_mutex;
    bool m_reaped = false;
    ChildExit m_exit;
};

// Splits a byte stream into lines at '\n' or '\r' (progress lines of some tools end in a bare '\r').
// A line longer than maxLineLength is cut there and the rest of it dropped, so a runaway line cannot
// grow memory without bound.
class LineSplitter {
public:
    explicit LineSplitter(qsizetype maxLineLength = 1024 * 1024) : m_max(maxLineLength) {}
    void feed(const QByteArray &bytes, const std::function<void(const QByteArray &)> &onLine);
    void finish(const std::function<void(const QByteArray &)> &onLine);

private:
    qsizetype m_max;
    QByteArray m_pending;
    bool m_overflowing = false;
};

class VideoDownloadCancellation;

enum class DrainEnd { EndOfOutput, Stopped, ReadFailed };

// Reads the child's output to its end with a 100 ms poll, handing every chunk to onData, until
// shouldStop() (asked before every wait) says so. A helper that outlives the child and keeps the pipe
// open does not keep the read going: once the child has exited, one more wait drains what is left.
// A failed read kills the child's whole group: nobody would read its output any more.
DrainEnd drainOutput(ChildProcess &process, const std::function<bool()> &shouldStop,
                     const std::function<void(const QByteArray &)> &onData);

struct ChildRunResult {
    bool launched = false;
    QString launchError;
    bool readFailed = false; // the output could not be read to its end; the group was killed
    ChildExit exit;
};

// Runs a child to its end: attaches it to the cancellation handle (which may stop, resume or kill its
// group), reads its output with a 100 ms poll and hands every line (as UTF-8, invalid bytes replaced)
// to onLine on the calling thread. Returns once the process has exited and its output is drained; a
// grandchild that keeps the pipe open does not keep the run alive.
ChildRunResult runChildProcess(const ChildProcess::Options &options,
                               const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                               const std::function<void(const QString &)> &onLine);
