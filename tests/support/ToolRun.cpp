#include "ToolRun.h"

namespace tavrin::test {

QString ToolRun::describe() const
{
    QString how;
    if (!started)
        how = QStringLiteral("did not start");
    else if (timedOut)
        how = QStringLiteral("timed out");
    else if (crashed)
        how = QStringLiteral("was killed by a signal");
    else
        how = QStringLiteral("exited with %1").arg(exitCode);
    return QStringLiteral("%1; stderr: %2").arg(how, QString::fromUtf8(err.right(2000)));
}

ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs,
                const QProcessEnvironment &environment, const QByteArray &input)
{
    ToolRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    run.started = process.waitForStarted(10000);
    if (!run.started) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        run.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    run.crashed = !run.timedOut && process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace tavrin::test
