/*
 * Runs yt-dlp as a child process to read a link's metadata and turns its output into one JSON
 * document or a message for the user. probeWithFallbacks is the outer path: it calls
 * runMetadataProbe, judges the result, and may run it again with other arguments. runMetadataProbe
 * takes its command line from probeArguments, registers the run so that the end of the program can
 * cancel it, and reads the output only once the process has exited. A caller's handle is passed on
 * to each further run, so cancelling it stops the later attempts too.
 */
#include "MetadataProbe.h"

#include "ChildProcess.h"
#include "FormatSizeEstimate.h"
#include "RunningWork.h"
#include "TransferMarkerLine.h"
#include "VideoDownloadCancellation.h"
#include "VideoSessionAccess.h"
#include "VideoSiteLinks.h"

#include <QRegularExpression>

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// The loop goes one step past the last character so that a final line without a break is still
// added. "a\r\n\nb" gives "a" and "b". The views point into the caller's text, which must outlive
// the list, and none of them is empty: tracebackLastLine relies on that when it calls front().
QList<QStringView> nonEmptyLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

bool isCancelled(const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    return cancellation && cancellation->isCancelled();
}

} // namespace

// flatPlaylist takes precedence: when it is set, playlistItem is ignored. With neither,
// "--no-playlist" keeps a link that names both a video and a playlist to the single video.
QStringList probeArguments(const QString &link, std::optional<int> playlistItem, bool flatPlaylist,
                           const QStringList &sessionArguments)
{
    QStringList arguments = {"--ignore-config", "--no-warnings", "--skip-download", "--socket-timeout", "8",
                             "--retries", "0", "--extractor-retries", "0", "--no-check-formats",
                             "--dump-single-json"};
    if (flatPlaylist)
        arguments << "--flat-playlist" << "--playlist-end" << "2000";
    else if (!playlistItem)
        arguments << "--no-playlist";
    else
        arguments << "--playlist-items" << QString::number(*playlistItem);
    arguments << "-S" << "res,br";
    arguments += sessionArguments;
    // Ends option parsing, so a link that begins with a dash cannot be taken for an option.
    arguments << "--" << link;
    return arguments;
}

ProbeResult runMetadataProbe(const QString &enginePath, const QString &link, std::optional<int> playlistItem,
                             bool flatPlaylist, const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                             const QStringList &sessionArguments)
{
    if (isCancelled(cancellation))
        return {};
    // A probe handed no handle still gets one, so that the end of the program can stop it.
    const auto handle = cancellation ? cancellation : std::make_shared<VideoDownloadCancellation>();
    // Must stay a named local: it keeps the run registered until this function returns, which is
    // what cancelAllAndWait waits for.
    const RunningWork::Registration registration = RunningWork::shared().add(handle);
    QString launchError;
    auto process = ChildProcess::start(
        {enginePath, probeArguments(link, playlistItem, flatPlaylist, sessionArguments), {}, true}, &launchError);
    if (!process)
        return {std::nullopt, launchError};
    handle->attachProcess(process);
    QByteArray output;
    // Read to the end before waiting; a child whose pipe is full would block and never exit.
    drainOutput(*process, {}, [&](const QByteArray &chunk) { output.append(chunk); });
    const ChildExit exit = process->waitForExit();
    // Checks `handle`, not `cancellation`, because a run started without a handle can still be
    // cancelled through RunningWork. Output cut short by a cancel is not interpreted.
    if (isCancelled(handle))
        return {};

    const QString text = QString::fromUtf8(output);
    const QList<QStringView> lines = nonEmptyLines(text);
    if (exit.succeeded()) {
        // Searched from the end, so other lines printed before or after the document are skipped.
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->startsWith(u'{'))
                return {it->toUtf8(), std::nullopt};
    }
    // Also reached after a successful exit that printed no JSON line.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QLatin1String("ERROR:")))
            return {std::nullopt, probeErrorMessage(it->toString())};
    if (!exit.succeeded()) {
        if (auto last = tracebackLastLine(lines))
            return {std::nullopt, *last};
    }
    return {};
}

ProbeResult probeWithFallbacks(const QString &enginePath, const QString &link, std::optional<int> playlistItem,
                               bool flatPlaylist, const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                               const QStringList &sessionArguments, const std::optional<QString> &preset)
{
    const ProbeResult first =
        runMetadataProbe(enginePath, link, playlistItem, flatPlaylist, cancellation, sessionArguments);

    // The retry drops the session arguments. A missing preset becomes "1080p MP4" because the
    // other-clients step below runs only with a preset, and the public attempt should get that
    // step as well.
    if (!first.json && !isCancelled(cancellation) && isBrowserCookieAccessBlocked(sessionArguments, first.message)) {
        const ProbeResult publicResult = probeWithFallbacks(enginePath, link, playlistItem, flatPlaylist, cancellation,
                                                            {}, preset.value_or(QStringLiteral("1080p MP4")));
        if (publicResult.json)
            return publicResult;
        return {std::nullopt, publicRetryFailedText};
    }

    // A second run is worth it when the first gave no JSON, or gave JSON from which no size can be
    // estimated for the preset. A flat playlist is not held to the size test.
    const bool wantsOtherClients = preset && isYouTubeLink(link) && !isCancelled(cancellation)
        && (!first.json || (!flatPlaylist && !estimateFormatSize(*first.json, *preset)));
    if (!wantsOtherClients)
        return first;
    const ProbeResult second =
        runMetadataProbe(enginePath, link, playlistItem, flatPlaylist, cancellation, playerClientArguments());
    // A usable first document is replaced only by one that does give an estimate.
    if (second.json && (!first.json || estimateFormatSize(*second.json, *preset)))
        return second;
    return {first.json ? first.json : second.json, first.message ? first.message : second.message};
}

// The text is lowered before the search, so each phrase in the list has to be lower-case.
bool isLoginRequiredMessage(const QString &text)
{
    const QString lowered = text.toLower();
    for (const char *phrase : {"sign in", "login required", "log in", "private video", "age-restricted",
                               "members-only", "cookies-from-browser"})
        if (lowered.contains(QLatin1String(phrase)))
            return true;
    return false;
}

std::optional<QString> lastErrorLine(const QList<QStringView> &lines)
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->contains(QLatin1String("ERROR:")))
            return it->toString();
    return std::nullopt;
}

// The status is looked for first: a line containing "HTTP Error 403: Forbidden" becomes "The
// server returned HTTP 403."
QString probeErrorMessage(const QString &errorLine)
{
    static const QRegularExpression httpStatus(QStringLiteral("HTTP Error ([0-9]{3})"));
    if (const auto status = firstRegexMatch<1>(httpStatus, errorLine))
        return QStringLiteral("The server returned HTTP %1.").arg((*status)[0]);
    if (errorLine.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
        return QStringLiteral("The video server took too long to respond. Try again.");
    return errorLine;
}

// Stack entries are indented, so the first line after the header that does not start with a space
// is the exception. With several tracebacks the last one wins, and text between them is ignored
// because inTraceback is already false.
std::optional<QString> tracebackLastLine(const QList<QStringView> &lines)
{
    std::optional<QString> last;
    bool inTraceback = false;
    for (QStringView line : lines) {
        if (line.startsWith(QLatin1String("Traceback (most recent call last):"))) {
            inTraceback = true;
        } else if (inTraceback && !line.front().isSpace()) {
            last = line.toString();
            inTraceback = false;
        }
    }
    return last;
}

QStringList playerClientArguments()
{
    return {QStringLiteral("--extractor-args"), QStringLiteral("youtube:player_client=android,web")};
}
