#include "DesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

constexpr auto PortalService = "org.freedesktop.portal.Desktop";
constexpr auto PortalPath = "/org/freedesktop/portal/desktop";
constexpr auto SettingsInterface = "org.freedesktop.portal.Settings";
constexpr auto Appearance = "org.freedesktop.appearance";
constexpr auto GnomeInterface = "org.gnome.desktop.interface";

std::optional<bool> flagFromEnvironment(const char* name, const char* on, const char* off)
{
    const QByteArray value = qgetenv(name).trimmed().toLower();
    if (value == on)
        return true;
    if (value == off)
        return false;
    return std::nullopt;
}

// Read() answers a variant holding the value's variant; older portals nest once more.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent)
    : DesktopAppearance(QDBusConnection::sessionBus(), parent)
{
}

DesktopAppearance::DesktopAppearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (const auto scheme = flagFromEnvironment("TAVRIN_COLOR_SCHEME", "dark", "light"))
        m_darkOverride = scheme;
    m_reduceMotionOverride = flagFromEnvironment("TAVRIN_REDUCE_MOTION", "1", "0");
    m_reduceTransparencyOverride = flagFromEnvironment("TAVRIN_REDUCE_TRANSPARENCY", "1", "0");
    readFromPortal();
}

bool DesktopAppearance::dark() const
{
    return m_darkOverride.value_or(!m_portalLight);
}

bool DesktopAppearance::reduceMotion() const
{
    return m_reduceMotionOverride.value_or(m_portalReducedMotion || m_animationsDisabled);
}

bool DesktopAppearance::reduceTransparency() const
{
    return m_reduceTransparencyOverride.value_or(m_highContrast);
}

void DesktopAppearance::readFromPortal()
{
    if (!m_bus.isConnected())
        return;
    // QtDBus finds the slot's parameter types by name; QDBusVariant is not known by name until registered,
    // and without it the subscription fails silently.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(PortalService, PortalPath, SettingsInterface, "SettingChanged", this,
                  SLOT(settingChanged(QString,QString,QDBusVariant)));
    const std::pair<const char*, const char*> keys[] = {
        {Appearance, "color-scheme"}, {Appearance, "reduced-motion"}, {Appearance, "contrast"},
        {GnomeInterface, "enable-animations"}};
    for (const auto& [nameSpace, key] : keys) {
        QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, "Read");
        call << QString::fromLatin1(nameSpace) << QString::fromLatin1(key);
        // Asynchronous, so a slow or missing portal never holds up the main thread.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, ns = QString::fromLatin1(nameSpace), k = QString::fromLatin1(key)] {
                    watcher->deleteLater();
                    const QDBusPendingReply<QVariant> reply = *watcher;
                    if (!reply.isError())
                        apply(ns, k, reply.value());
                });
    }
}

void DesktopAppearance::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    apply(nameSpace, key, value.variant());
}

void DesktopAppearance::apply(const QString& nameSpace, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    const bool before[] = {dark(), reduceMotion(), reduceTransparency()};
    if (nameSpace == QLatin1String(Appearance) && key == QLatin1String("color-scheme"))
        m_portalLight = value.toUInt() == 2; // 1 prefers dark, 0 no preference: dark either way
    else if (nameSpace == QLatin1String(Appearance) && key == QLatin1String("reduced-motion"))
        m_portalReducedMotion = value.toUInt() == 1;
    else if (nameSpace == QLatin1String(Appearance) && key == QLatin1String("contrast"))
        m_highContrast = value.toUInt() == 1;
    else if (nameSpace == QLatin1String(GnomeInterface) && key == QLatin1String("enable-animations"))
        m_animationsDisabled = value.typeId() == QMetaType::Bool && !value.toBool();
    else
        return;
    const bool after[] = {dark(), reduceMotion(), reduceTransparency()};
    if (!std::equal(std::begin(before), std::end(before), std::begin(after)))
        emit changed();
}
