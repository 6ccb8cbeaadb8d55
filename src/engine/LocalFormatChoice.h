#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Which records of a probe's "formats" list (worst to best, as yt-dlp gives them) the preset's format
// selector would pick: none, one stream holding everything, or a video stream followed by an audio
// stream. Only used to add up a size estimate; it imitates the selector, it does not run it.
QList<QJsonObject> chooseFormats(const QList<QJsonObject> &formats, const QString &preset);
