#pragma once

// Helpers for tests that run the engine's blocking operations: a line recorder that other threads can
// wait on, a fake yt-dlp scenario file, and a look at which processes of a group are still alive.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/types.h>

namespace enginetest {

// Collects output lines from the runner's thread.
class LineRecorder {
public:
    std::function<void(const QString &)> callback()
    {
        return [this](const QString &line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
            m_changed.notify_all();
        };
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Waits until some line satisfies `match`.
    bool waitFor(const std::function<bool(const QString &)> &match, int timeoutMs = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return std::any_of(m_lines.cbegin(), m_lines.cend(), match);
        });
    }
    bool waitForPrefix(const QString &prefix, int timeoutMs = 20000)
    {
        return waitFor([&](const QString &line) { return line.startsWith(prefix); }, timeoutMs);
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_lines;
};

// pids of the live (not zombie) processes whose process group is `group`.
inline QList<pid_t> liveGroupMembers(pid_t group)
{
    QList<pid_t> members;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile file("/proc/" + entry + "/stat");
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            members.append(pid);
    }
    return members;
}

// The state letter of one process (R, S, T…), or 0 when it is gone.
inline char processState(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat[close + 2] : 0;
}

inline bool eventually(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Every entry of a folder tree, relative to it, hidden ones included.
inline QStringList treeEntries(const QString &folder)
{
    QStringList entries;
    const QDir root(folder);
    std::function<void(const QString &)> walk = [&](const QString &path) {
        for (const QFileInfo &info : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot, QDir::Name)) {
            entries.append(root.relativeFilePath(info.filePath()));
            if (info.isDir() && !info.isSymLink())
                walk(info.filePath());
        }
    };
    walk(folder);
    return entries;
}

// Points the fake yt-dlp at a scenario and an argument log for one test.
class FakeEngineSetup {
public:
    explicit FakeEngineSetup(const QJsonObject &scenario)
    {
        QFile file(m_dir.filePath("scenario.json"));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(scenario).toJson());
        file.close();
        qputenv("FAKE_YTDLP_SCENARIO", QFile::encodeName(file.fileName()));
        qputenv("FAKE_YTDLP_LOG", QFile::encodeName(m_dir.filePath("calls.log")));
    }
    ~FakeEngineSetup()
    {
        qunsetenv("FAKE_YTDLP_SCENARIO");
        qunsetenv("FAKE_YTDLP_LOG");
    }
    // The argument lists of the download runs (not --help), in order.
    QList<QStringList> runs() const
    {
        QList<QStringList> calls;
        QFile file(m_dir.filePath("calls.log"));
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QStringList args = QJsonDocument::fromJson(line).toVariant().toStringList();
            if (!line.trimmed().isEmpty() && !args.contains("--help"))
                calls.append(args);
        }
        return calls;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace enginetest
