#pragma once

#include "FormatSizeEstimate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What a link's probe JSON says about one quality preset: whether a matching format exists (none when
// the probe cannot tell), the height to fall back to when it does not, the size, and whether an audio
// preset is converted from another codec.
struct VideoFormatSupport {
    std::optional<bool> supported;
    std::optional<int> fallbackHeight;
    std::optional<VideoFormatEstimate> estimate;
    bool converted = false;

    bool operator==(const VideoFormatSupport &) const = default;
};

VideoFormatSupport formatSupport(const QString &preset, const std::optional<QByteArray> &probeJson);
// The format has the preset's height (any, when `target` is unlimited), frame rate and dynamic range.
bool formatMatchesPreset(const QJsonObject &format, qint64 target, const QString &preset);
// The object whose formats describe the link (a playlist's first entry), serialized again; none
// without formats.
std::optional<QByteArray> formatSampleJSON(const QByteArray &probeJson);
// The tallest height among the top-level video formats.
std::optional<int> tallestVideoHeight(const QByteArray &probeJson);
// The presets the probe supports, in the given order; without a probe, all of them.
QStringList supportedPresets(const QStringList &presets, const std::optional<QByteArray> &probeJson);

// A size from the preset's typical bit rate; none for a duration that is not positive and finite or a
// preset without a typical rate.
std::optional<VideoFormatEstimate> quickEstimateBytes(double duration, const QString &preset);
