#pragma once

// A look at live processes through /proc, for tests that check what a run started, stopped or killed.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace tavrin::test {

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

// Live processes other than this one whose arguments mention `text` (a run's destination folder is in
// yt-dlp's -o value).
inline QList<pid_t> processesMentioning(const QString &text)
{
    QList<pid_t> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        QFile file("/proc/" + entry + "/cmdline");
        if (numeric && pid != getpid() && file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())
            && processState(pid) != 'Z' && processState(pid) != 0)
            found << pid;
    }
    return found;
}

} // namespace tavrin::test
