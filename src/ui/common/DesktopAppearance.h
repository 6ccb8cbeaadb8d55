#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

// The desktop's appearance preferences, read from the XDG desktop portal's settings and followed as they
// change: the colour scheme (dark unless the desktop prefers light), reduce motion and, from the
// high-contrast preference, reduce transparency. The environment variables TAVRIN_COLOR_SCHEME
// (light|dark), TAVRIN_REDUCE_MOTION and TAVRIN_REDUCE_TRANSPARENCY (1|0) override the desktop, so tests
// and screenshots are reproducible. Without a portal everything keeps its default.
class DesktopAppearance : public QObject
{
    Q_OBJECT

public:
    explicit DesktopAppearance(QObject* parent = nullptr);
    DesktopAppearance(const QDBusConnection& bus, QObject* parent);

    bool dark() const;
    bool reduceMotion() const;
    bool reduceTransparency() const;

signals:
    void changed();

private slots:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readFromPortal();
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    std::optional<bool> m_darkOverride, m_reduceMotionOverride, m_reduceTransparencyOverride;
    bool m_portalLight = false;
    bool m_portalReducedMotion = false;
    bool m_animationsDisabled = false;
    bool m_highContrast = false;
};
