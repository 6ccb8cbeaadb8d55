#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where yt-dlp and ffmpeg are looked for, in order. Every call searches again: the user may install or
// remove a tool while the program runs.
//
// yt-dlp: the configured path (taken as it is), else the TAVRIN_YT_DLP environment variable (same; an
// empty value means "no yt-dlp", which tests use), else a copy shipped beside the executable or under
// <prefix>/lib/tavrin-video-downloader/, then ~/.local/bin, /usr/local/bin and /usr/bin.
// ffmpeg: TAVRIN_FFMPEG when set (an empty value means "no ffmpeg", which tests use), else the shipped
// copy, then /usr/local/bin and /usr/bin.
QStringList engineCandidates();
QStringList ffmpegCandidates();
std::optional<QString> firstExecutable(const QStringList &candidates);

std::optional<QString> locateEngine(const std::optional<QString> &configuredEnginePath);
std::optional<QString> locateFFmpeg();
bool hasFFmpeg();
