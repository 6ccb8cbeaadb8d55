#pragma once

#include "DownloadRequest.h"
#include "EngineCapabilities.h"

#include <optional>

// "%(title)s_%(id)s.%(ext)s", or for a clip the title cut to 140 bytes, the id and the clip's label.
QString downloadOutputTemplate(const std::optional<VideoClipRange> &clip);
// ".tavrin-transfer-" and a fresh upper-case UUID: the hidden folder yt-dlp writes into.
QString newTransferFolderName();

// yt-dlp's argument list for one run that writes into `transferFolder`. With `infoFile` the run reads
// the link's details from that file; otherwise the link comes last, after "--". Options the engine
// lacks are left out and made up for: the runner thins progress lines itself, and a playlist run
// prints its position line through --print.
QStringList downloadArguments(const DownloadRequest &request, const QString &transferFolder,
                              const EngineCapabilities &capabilities, const std::optional<QString> &infoFile);

// Writes a copy of the probe's document without the keys that would make yt-dlp skip format selection
// or reuse old file names, as "tavrin-video-info-<UUID>.json" in the system temporary folder (0600).
// Returns its path, or none with `error` set to "Could not prepare video details: …".
std::optional<QString> writeSanitizedInfoFile(const QByteArray &infoJSON, QString *error);
