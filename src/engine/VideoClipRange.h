#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A part of one video, in whole seconds, with 0 <= start < end.
struct VideoClipRange {
    qint64 start = 0;
    qint64 end = 0;

    bool operator==(const VideoClipRange &) const = default;
};

// "m:ss"-style texts: minutes:seconds or hours:minutes:seconds, ASCII digits only.
std::optional<qint64> parseClipTime(const QString &text);
// The clip the two texts describe, checked against the video's duration when one is known (> 0).
std::optional<VideoClipRange> validateClipRange(const QString &startText, const QString &endText,
                                                std::optional<double> duration);
QStringList clipArguments(qint64 start, qint64 end);
// "[01m05s-02m10s]": tags the file name and the history entry of a clipped download.
QString clipLabel(qint64 start, qint64 end);
QString clipTimeLabel(qint64 seconds);
