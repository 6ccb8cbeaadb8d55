#pragma once

// Helpers for tests that run the engine's blocking operations: a line recorder that other threads can
// wait on, a fake yt-dlp scenario file, and a look at which processes of a group are still alive.

#include "FakeEngineScenario.h"
#include "ProcessTable.h"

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

// Shared with the other test folders.
using tavrin::test::FakeEngineSetup;
using tavrin::test::liveGroupMembers;
using tavrin::test::processState;

} // namespace enginetest
