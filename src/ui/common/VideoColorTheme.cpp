#include "VideoColorTheme.h"

namespace {

struct ThemeRow {
    VideoColorTheme theme;
    const char* rawValue;
    quint32 base, raised, accent, glow;
};

const ThemeRow kThemes[] = {
    {VideoColorTheme::midnight, "Midnight Slate", 0x101725, 0x202C40, 0x3B82F6, 0x20A1AE},
    {VideoColorTheme::violet, "Neon Violet", 0x140D20, 0x2C1B40, 0xA855F7, 0xF33FBD},
    {VideoColorTheme::emerald, "Emerald Forest", 0x091C18, 0x15352D, 0x10B981, 0x18AA91},
    {VideoColorTheme::crimson, "Crimson Rose", 0x210F19, 0x3C202D, 0xF43F5E, 0xD43D70},
    {VideoColorTheme::amber, "Sunset Amber", 0x211811, 0x3D2B1A, 0xF59E0B, 0xDE7544},
    {VideoColorTheme::obsidian, "Pure Obsidian (OLED)", 0x000000, 0x121B20, 0x06B6D4, 0x068DA4},
};

const ThemeRow& row(VideoColorTheme theme)
{
    return kThemes[static_cast<int>(theme)];
}

} // namespace

QColor colorFromRGB(quint32 packed)
{
    return QColor::fromRgbF(((packed >> 16) & 0xFF) / 255.0f, ((packed >> 8) & 0xFF) / 255.0f, (packed & 0xFF) / 255.0f, 1.0f);
}

const QList<VideoColorTheme>& VideoColorThemes::allCases()
{
    static const QList<VideoColorTheme> all{VideoColorTheme::midnight, VideoColorTheme::violet,
                                            VideoColorTheme::emerald,  VideoColorTheme::crimson,
                                            VideoColorTheme::amber,    VideoColorTheme::obsidian};
    return all;
}

QString VideoColorThemes::rawValue(VideoColorTheme theme)
{
    return QString::fromLatin1(row(theme).rawValue);
}

QStringList VideoColorThemes::rawValues()
{
    QStringList values;
    for (const ThemeRow& theme : kThemes)
        values << QString::fromLatin1(theme.rawValue);
    return values;
}

std::optional<VideoColorTheme> VideoColorThemes::fromRawValue(const QString& raw)
{
    for (const ThemeRow& theme : kThemes)
        if (raw == QLatin1String(theme.rawValue))
            return theme.theme;
    return std::nullopt;
}

VideoColorTheme VideoColorThemes::fromStoredValue(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return VideoColorTheme::midnight;
    return fromRawValue(stored.toString()).value_or(VideoColorTheme::midnight);
}

VideoColorThemes::Colors VideoColorThemes::colors(VideoColorTheme theme)
{
    const ThemeRow& r = row(theme);
    return {colorFromRGB(r.base), colorFromRGB(r.raised), colorFromRGB(r.accent), colorFromRGB(r.glow)};
}
