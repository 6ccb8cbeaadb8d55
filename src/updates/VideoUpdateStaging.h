#pragma once

#include "VideoPublicRelease.h"
#include "VideoReleaseError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class VideoDownloadCancellation;

// The work of one update attempt off the main thread: download the archive into a private work folder,
// prove it, unpack and prove the install folder inside it, and write the install script. Nothing here
// touches the installed program. Every function blocks its thread.
namespace VideoUpdateStaging {

// "Tavrin Video Downloader/Updates" in the data folder; each attempt gets a folder named by a new UUID.
QString updatesDirectory();

// Checks and downloads; returns the written install script's path.
VideoReleaseResult<QString> prepareUpdate(const QString &bundlePath, const VideoPublicRelease &release,
                                          const std::shared_ptr<VideoDownloadCancellation> &cancellation);

// Everything after the download: `archive` already lies in `workFolder` as release.<extension>.
VideoReleaseResult<QString> verifyAndStage(const QString &archive, const VideoPublicRelease &release,
                                           const QString &workFolder, const QString &bundlePath,
                                           const QByteArray &publicKey,
                                           const std::shared_ptr<VideoDownloadCancellation> &cancellation);

// Runs a program through the engine's process runner; its output (stdout and stderr), or
// CannotCreateFile when it exits with another status than 0.
VideoReleaseResult<QString> runTool(const QString &program, const QStringList &arguments,
                                    const std::shared_ptr<VideoDownloadCancellation> &cancellation = {});

// At least 1 and fewer than 50,000 names, each relative, without backslashes or ".." components, inside
// one top-level "*.app" folder.
bool isSafeArchiveListing(const QStringList &names);
// Splits at every line break (LF, VT, FF, CR, NEL, LS, PS), dropping empty lines.
QStringList splitLines(const QString &text);
QString hexDigest(const QByteArray &digest);

} // namespace VideoUpdateStaging
