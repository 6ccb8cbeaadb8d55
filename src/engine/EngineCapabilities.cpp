/*
 * Starts the engine with --help, searches the text for two options and remembers the answer by
 * path. A lookup goes to the shared map first; on a miss the child runs, its complete output is
 * parsed and the result is stored. One mutex guards the map and is not held while the child runs,
 * so a slow engine does not block lookups of other paths.
 */
#include "EngineCapabilities.h"

#include "ChildProcess.h"
#include "VideoDownloadCancellation.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>

#include <csignal>
#include <mutex>

namespace {

std::mutex cacheLock;
// Callers must hold cacheLock for as long as they use the returned reference or an iterator into
// it.
QHash<QString, EngineCapabilities> &cache()
{
    static QHash<QString, EngineCapabilities> known;
    return known;
}

// An option is listed when a help line starts with it, possibly after its short form ("-q, --quiet").
bool listsOption(const QString &helpText, const QString &option)
{
    // The closing lookahead demands that the option's name ends there: a help line for
    // "--progress-delta-x" does not count as "--progress-delta". MultilineOption lets ^ match at
    // the start of each line, and mentions inside a description do not count.
    const QRegularExpression line(QStringLiteral(R"(^[ \t]*(?:-[^\s,]+,[ \t]*)*%1(?![\w-]))")
                                      .arg(QRegularExpression::escape(option)),
                                  QRegularExpression::MultilineOption);
    return line.match(helpText).hasMatch();
}

std::optional<QString> askForHelp(const QString &enginePath,
                                  const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    auto process = ChildProcess::start({enginePath, {QStringLiteral("--ignore-config"), QStringLiteral("--help")}, {}, true});
    if (!process)
        return std::nullopt;
    if (cancellation)
        cancellation->attachProcess(process);
    QByteArray output;
    QDeadlineTimer deadline(20000);
    const DrainEnd end = drainOutput(
        *process, [&] { return (cancellation && cancellation->isCancelled()) || deadline.hasExpired(); },
        [&](const QByteArray &chunk) { output.append(chunk); });
    // Text cut short must not be parsed: an option beyond the cut would be cached as unsupported.
    // The child may still be running here, so its group is killed and it is then waited for.
    if (end != DrainEnd::EndOfOutput) {
        process->signalGroup(SIGKILL);
        process->waitForExit();
        return std::nullopt;
    }
    // A child stopped by a cancel also closes its output, so reaching the end does not prove the
    // help is complete.
    if (!process->waitForExit().succeeded() || (cancellation && cancellation->isCancelled()))
        return std::nullopt;
    return QString::fromUtf8(output);
}

} // namespace

EngineCapabilities parseEngineHelp(const QString &helpText)
{
    // Filled by position: the order must match the fields of EngineCapabilities.
    return {listsOption(helpText, QStringLiteral("--progress-delta")), listsOption(helpText, QStringLiteral("--no-quiet"))};
}

EngineCapabilities engineCapabilities(const QString &enginePath,
                                      const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    {
        std::lock_guard lock(cacheLock);
        const auto known = cache().constFind(enginePath);
        if (known != cache().constEnd())
            return *known;
    }
    // Asked outside the lock: two runs starting together may both ask, which costs one extra --help.
    const std::optional<QString> help = askForHelp(enginePath, cancellation);
    if (!help)
        return {};
    const EngineCapabilities found = parseEngineHelp(*help);
    std::lock_guard lock(cacheLock);
    cache().insert(enginePath, found);
    return found;
}
