#pragma once

#include <QString>
#include <QUrl>

// Link tests the engine needs before the model exists: which links belong to YouTube (they get the
// player-client retry) and which point straight at a media file (they skip yt-dlp).

// The link's host is youtu.be, youtube.com or a subdomain of youtube.com (lower-cased).
bool isYouTubeLink(const QString &link);
// "mp4", "m4v", "mov" or "webm", compared lower-cased.
bool isPlayableExtension(const QString &extension);
// The extension of the link's last path component is playable.
bool hasPlayableExtension(const QUrl &url);
