#pragma once

#include "VideoSurfaceStyle.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class DesktopAppearance;
class SettingsStore;

// The colour theme and the desktop's appearance preferences, as QML sees them (singleton "Theme").
// Reads `video.colorTheme` from the settings store and follows its changes, so every bound colour
// repaints at once when the user picks another theme. Owned by the application; QML gets that instance.
class VideoTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QString themeName READ themeName NOTIFY appearanceChanged)
    Q_PROPERTY(QStringList themeNames READ themeNames CONSTANT)
    Q_PROPERTY(QColor baseBackground READ baseBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor raisedBackground READ raisedBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor glow READ glow NOTIFY appearanceChanged)
    Q_PROPERTY(QColor primaryLabel READ primaryLabel NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY appearanceChanged)

public:
    // A null store reads as no stored theme; a null desktop keeps the defaults (dark, motion, translucency).
    VideoTheme(SettingsStore* store, DesktopAppearance* desktop, QObject* parent = nullptr);

    // The application's instance. When none was set, the first caller gets one over the application's
    // settings store and the desktop's preferences, owned by the application object.
    static VideoTheme* instance();
    static void setInstance(VideoTheme* theme);
    static VideoTheme* create(QQmlEngine*, QJSEngine*);

    VideoAppearance appearance() const { return m_appearance; }
    QString themeName() const { return VideoColorThemes::rawValue(m_appearance.theme); }
    QStringList themeNames() const { return VideoColorThemes::rawValues(); }
    QColor baseBackground() const { return colors().baseBackground; }
    QColor raisedBackground() const { return colors().raisedBackground; }
    QColor accent() const { return colors().accent; }
    QColor glow() const { return colors().glow; }
    QColor primaryLabel() const { return primaryLabelColor(m_appearance.dark); }
    QColor secondaryLabel() const { return secondaryLabelColor(m_appearance.dark); }
    bool dark() const { return m_appearance.dark; }
    bool reduceMotion() const { return m_appearance.reduceMotion; }
    bool reduceTransparency() const { return m_appearance.reduceTransparency; }

    Q_INVOKABLE QColor colorFromRGB(quint32 packed) const { return ::colorFromRGB(packed); }
    // The four colours of a theme (base, raised, accent, glow), for swatches.
    Q_INVOKABLE QVariantList swatch(const QString& themeName) const;
    // Pass the flags from QML so that bindings follow them.
    Q_INVOKABLE qreal glassButtonScale(bool enabled, bool hovered, bool pressed, bool reduceMotion) const;
    Q_INVOKABLE qreal pickerHighlightScale(bool enabled, bool hovered, bool reduceMotion) const;

signals:
    void appearanceChanged();

private:
    void refresh();
    VideoColorThemes::Colors colors() const { return VideoColorThemes::colors(m_appearance.theme); }

    QPointer<SettingsStore> m_store;
    QPointer<DesktopAppearance> m_desktop;
    VideoAppearance m_appearance;
};
