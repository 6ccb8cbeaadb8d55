#include "DownloadRunner.h"

#include "AppPaths.h"
#include "ChildProcess.h"
#include "DirectVideoTransfer.h"
#include "DownloadCommandLine.h"
#include "DownloadResult.h"
#include "DownloadRunOutput.h"
#include "FileCommit.h"
#include "MetadataProbe.h"
#include "QualityPresets.h"
#include "TransferMarkerLine.h"
#include "TransferOwnerMark.h"
#include "VideoDownloadCancellation.h"
#include "VideoSessionAccess.h"
#include "VideoSiteLinks.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>

namespace {

using DownloadResult::cancelledText;
const QString noVerifiedFileText = QStringLiteral("Download did not produce a verified file. Please try again.");

bool isCancelled(const DownloadRequest &request)
{
    return request.cancellation && request.cancellation->isCancelled();
}

bool isDirectLink(const DownloadRequest &request, const QUrl &url)
{
    return !request.clip && !request.isPlayerClientRetry && request.sessionArguments.isEmpty()
        && !audioCodec(request.format) && url.isValid() && hasPlayableExtension(url);
}

// Lines that only this program's templates print; yt-dlp's own messages never start this way, so a
// title holding "ERROR:" inside one of them is not mistaken for the failure.
bool isMarkerLine(QStringView line)
{
    return line.startsWith(QLatin1String("ZELTRA_"));
}

// Removes the run's temporary info file and then its transfer folder, on every way out. The folder is
// marked as this run's own for as long as it exists, so no sweep takes it away meanwhile.
struct RunLeftovers {
    QString transferFolder;
    std::optional<QString> infoFile;
    std::optional<TransferOwnerMark> ownerMark;
    ~RunLeftovers() { removeNow(); }
    void removeNow()
    {
        removeItemIfPresent(infoFile);
        infoFile.reset();
        removeItemIfPresent(transferFolder);
        transferFolder.clear();
        ownerMark.reset();
    }
};

// A new hidden transfer folder in `folder`, marked as this run's own. A sweep of another run may take
// the folder in the moment between its creation and the mark: then another one is made.
std::optional<QString> makeTransferFolder(const QString &folder, RunLeftovers &leftovers)
{
    int error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString path = folder + u'/' + newTransferFolderName();
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
            error = errno;
            continue;
        }
        leftovers.transferFolder = path;
        leftovers.ownerMark = TransferOwnerMark::markFolder(path);
        if (leftovers.ownerMark)
            return std::nullopt;
        error = errno ? errno : ENOENT;
        leftovers.removeNow();
    }
    return QStringLiteral("Couldn’t create a transfer folder in “%1”: %2")
        .arg(folder, QString::fromLocal8Bit(strerror(error)));
}

// One yt-dlp child from launch to exit, committing finished files as they are reported.
class EngineRun {
public:
    EngineRun(const DownloadRequest &request, QString folder, QString transferFolder, bool throttles)
        : m_request(request), m_folder(std::move(folder)), m_transferFolder(std::move(transferFolder)),
          m_throttles(throttles)
    {
    }

    // Reads the child's output to its end; returns the run's text when it ended before the child did.
    std::optional<QString> follow(ChildProcess &process)
    {
        LineSplitter splitter;
        const auto handle = [this](const QByteArray &bytes) { handleLine(QString::fromUtf8(bytes)); };
        const DrainEnd end = drainOutput(
            process, [this] { return isCancelled(m_request) || m_endText; },
            [&](const QByteArray &chunk) { splitter.feed(chunk, handle); });
        if (end == DrainEnd::ReadFailed && !m_endText)
            m_endText = fileReadErrorText;
        if (m_endText) {
            // The run is over: stop the child and everything it started before the folder goes.
            process.signalGroup(SIGKILL);
            process.waitForExit();
            return m_endText;
        }
        // An unterminated last line only counts for the failure text.
        splitter.finish([this](const QByteArray &bytes) { noteForFailure(QString::fromUtf8(bytes)); });
        return std::nullopt;
    }

    const QStringList &committed() const { return m_committed; }
    QString failureText() const { return m_failure.text().value_or(noVerifiedFileText); }

private:
    void handleLine(const QString &line)
    {
        if (m_endText)
            return;
        if (line.startsWith(TransferMarkerLine::File))
            commit(line.mid(TransferMarkerLine::File.size()));
        else if (line.startsWith(TransferMarkerLine::Committed))
            ; // only this runner may say a file was committed; the child's text can carry anything
        else if (m_request.onLine && (!m_throttles || m_throttle.admit(line)))
            m_request.onLine(line);
        noteForFailure(line);
    }

    void noteForFailure(const QString &line)
    {
        if (!isMarkerLine(line))
            m_failure.note(line);
    }

    void commit(const QString &reported)
    {
        const std::optional<QString> file =
            checkedTransferFile(withMediaExtension(reported, m_transferFolder), m_transferFolder);
        if (!file) {
            m_endText = corruptFileText;
            return;
        }
        const QString destination = m_folder + u'/' + visibleFileName(QFileInfo(*file).fileName());
        QString moveError;
        std::optional<QString> committed;
        const auto move = [&] { committed = commitFile(destination, *file, originOf(m_request.source), &moveError); };
        if (m_request.cancellation) {
            if (!m_request.cancellation->performUnlessCancelled(move)) {
                m_endText = cancelledText;
                return;
            }
        } else {
            move();
        }
        if (!committed) {
            m_endText = moveError;
            return;
        }
        m_committed.append(*committed);
        if (m_request.onLine)
            m_request.onLine(TransferMarkerLine::Committed + *committed);
    }

    const DownloadRequest &m_request;
    const QString m_folder;
    const QString m_transferFolder;
    const bool m_throttles;
    ProgressLineThrottle m_throttle;
    RunFailureText m_failure;
    QStringList m_committed;
    std::optional<QString> m_endText;
};

QString retryWithoutCookies(const DownloadRequest &request)
{
    DownloadRequest nested = request;
    nested.sessionArguments.clear();
    nested.infoJSON.reset();
    nested.allowsPlayerClientRetry = true;
    nested.isPlayerClientRetry = false;
    nested.acceptsStreamEstimates = false;
    const QString result = runDownload(nested);
    return DownloadResult::isSaved(result) || result == cancelledText ? result : publicRetryFailedText;
}

QString retryWithOtherClients(const DownloadRequest &request, const QString &failureText)
{
    DownloadRequest nested = request;
    nested.sessionArguments = playerClientArguments();
    nested.infoJSON.reset();
    nested.allowsPlayerClientRetry = false;
    nested.isPlayerClientRetry = true;
    const QString result = runDownload(nested);
    if (DownloadResult::isSaved(result) || result == cancelledText)
        return result;
    return isLoginRequiredMessage(failureText) ? failureText : result;
}

} // namespace

QString runDownload(const DownloadRequest &request)
{
    if (isCancelled(request))
        return cancelledText;
    const QString folder =
        QDir::cleanPath(QDir(request.folder.value_or(AppPaths::defaultDownloadDirectory())).absolutePath());
    QDir().mkpath(folder);
    sweepStaleTransfers(folder);

    const QUrl url(request.source, QUrl::StrictMode);
    if (isDirectLink(request, url)) {
        DirectVideoTransfer transfer(QDir(folder).filePath(directTransferFileName(url)), request.onLine,
                                     request.cancellation);
        return transfer.run(url);
    }

    const EngineCapabilities capabilities = engineCapabilities(request.enginePath, request.cancellation);
    if (isCancelled(request))
        return cancelledText;

    RunLeftovers leftovers;
    if (const std::optional<QString> error = makeTransferFolder(folder, leftovers))
        return *error;
    if (request.infoJSON) {
        QString error;
        leftovers.infoFile = writeSanitizedInfoFile(*request.infoJSON, &error);
        if (!leftovers.infoFile)
            return error;
    }
    const QStringList arguments =
        downloadArguments(request, leftovers.transferFolder, capabilities, leftovers.infoFile);

    if (isCancelled(request))
        return cancelledText;
    QString launchError;
    const auto process = ChildProcess::start({request.enginePath, arguments, {}, true}, &launchError);
    if (!process)
        return launchError;
    if (request.cancellation)
        request.cancellation->attachProcess(process);

    EngineRun run(request, folder, leftovers.transferFolder, !capabilities.progressDelta);
    if (const std::optional<QString> ended = run.follow(*process))
        return *ended;
    const ChildExit exit = process->waitForExit();
    if (isCancelled(request))
        return cancelledText;

    // With --ignore-errors a playlist run exits 1 when some items failed; the files it saved still count.
    const bool playlistRun = request.playlistItems || request.includesPlaylist;
    if (!run.committed().isEmpty() && !exit.signaled && (exit.code == 0 || (playlistRun && exit.code == 1)))
        return DownloadResult::saved(run.committed().last());

    const QString failureText = run.failureText();
    if (run.committed().isEmpty() && isBrowserCookieAccessBlocked(request.sessionArguments, failureText))
        return retryWithoutCookies(request); // this run's folder goes once the retry has returned
    if (request.allowsPlayerClientRetry && run.committed().isEmpty() && isYouTubeLink(request.source)) {
        leftovers.removeNow();
        return retryWithOtherClients(request, failureText);
    }
    return failureText;
}
