#include "LayoutMirrorTracker.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

LayoutMirrorTracker::LayoutMirrorTracker(QQuickItem* item, std::function<void()> changed)
    : QObject(item)
    , m_item(item)
    , m_changed(std::move(changed))
{
}

void LayoutMirrorTracker::attach()
{
    if (m_property.isValid())
        return;
    // The attached type is found through the item's QML context, which imports QtQuick.
    if (QQmlContext* context = qmlContext(m_item))
        m_property = QQmlProperty(m_item, QStringLiteral("LayoutMirroring.enabled"), context);
    if (m_property.isValid())
        m_property.connectNotifySignal(this, SLOT(notify()));
}

bool LayoutMirrorTracker::mirrored() const
{
    return m_property.isValid() && m_property.read().toBool();
}

void LayoutMirrorTracker::notify()
{
    if (m_changed)
        m_changed();
}
