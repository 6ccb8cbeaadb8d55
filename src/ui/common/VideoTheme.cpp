#include "VideoTheme.h"

#include "DesktopAppearance.h"
#include "SettingsStore.h"

#include <QCoreApplication>

namespace {
QPointer<VideoTheme> s_instance;
}

VideoTheme::VideoTheme(SettingsStore* store, DesktopAppearance* desktop, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_desktop(desktop)
{
    if (store)
        connect(store, &SettingsStore::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(VideoColorThemes::SettingKey))
                refresh();
        });
    if (desktop)
        connect(desktop, &DesktopAppearance::changed, this, &VideoTheme::refresh);
    refresh();
}

VideoTheme* VideoTheme::instance()
{
    if (!s_instance) {
        auto* desktop = new DesktopAppearance(QCoreApplication::instance());
        s_instance = new VideoTheme(SettingsStore::instance(), desktop, QCoreApplication::instance());
    }
    return s_instance;
}

void VideoTheme::setInstance(VideoTheme* theme)
{
    s_instance = theme;
}

VideoTheme* VideoTheme::create(QQmlEngine*, QJSEngine*)
{
    VideoTheme* theme = instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void VideoTheme::refresh()
{
    VideoAppearance next;
    next.theme = VideoColorThemes::fromStoredValue(
        m_store ? m_store->value(QString::fromLatin1(VideoColorThemes::SettingKey)) : QVariant());
    if (m_desktop) {
        next.dark = m_desktop->dark();
        next.reduceMotion = m_desktop->reduceMotion();
        next.reduceTransparency = m_desktop->reduceTransparency();
    }
    if (next == m_appearance)
        return;
    m_appearance = next;
    emit appearanceChanged();
}

QVariantList VideoTheme::swatch(const QString& themeName) const
{
    const auto colors = VideoColorThemes::colors(VideoColorThemes::fromStoredValue(themeName));
    return {colors.baseBackground, colors.raisedBackground, colors.accent, colors.glow};
}

qreal VideoTheme::glassButtonScale(bool enabled, bool hovered, bool pressed, bool reduceMotion) const
{
    VideoAppearance a = m_appearance;
    a.reduceMotion = reduceMotion;
    return glassButtonLook(a, enabled, hovered, pressed, false).scale;
}

qreal VideoTheme::pickerHighlightScale(bool enabled, bool hovered, bool reduceMotion) const
{
    VideoAppearance a = m_appearance;
    a.reduceMotion = reduceMotion;
    return pickerHighlightLook(a, enabled, hovered).scale;
}
