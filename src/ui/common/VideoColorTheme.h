#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The six colour themes. Declaration order is the picker order and the order of the colour table.
enum class VideoColorTheme { midnight, violet, emerald, crimson, amber, obsidian };

namespace VideoColorThemes {

inline constexpr auto SettingKey = "video.colorTheme";

struct Colors {
    QColor baseBackground;
    QColor raisedBackground;
    QColor accent;
    QColor glow;
};

const QList<VideoColorTheme>& allCases();
// The raw value, which is also the display name and the stored value ("Midnight Slate"…).
QString rawValue(VideoColorTheme theme);
QStringList rawValues();
// Exact match against the six raw values.
std::optional<VideoColorTheme> fromRawValue(const QString& raw);
// What a stored setting paints: a missing or unknown value reads as midnight.
VideoColorTheme fromStoredValue(const QVariant& stored);
Colors colors(VideoColorTheme theme);

} // namespace VideoColorThemes

// A packed 0xRRGGBB value as an opaque sRGB colour.
QColor colorFromRGB(quint32 packed);
