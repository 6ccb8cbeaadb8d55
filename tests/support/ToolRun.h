#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavrin::test {

// Outcome of one outside program run by a test.
struct ToolRun
{
    bool started = false;
    bool timedOut = false;
    bool crashed = false; // ended by a signal
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
    // One line for test failure messages: how it ended, and the tail of stderr.
    QString describe() const;
};

// Runs program to its end, killing it after timeoutMs. Tests only: blocks the calling thread.
ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs = 60000,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                const QByteArray &input = {});

} // namespace tavrin::test
