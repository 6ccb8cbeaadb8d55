#pragma once

#include <QObject>
#include <QQmlProperty>

#include <functional>

class QQuickItem;

// Follows an item's effective LayoutMirroring.enabled (its own, or inherited from an ancestor with
// childrenInherit), which is how the language environment marks right-to-left content. Items that
// place or paint their own content read it to mirror themselves. Attach once the item is complete.
class LayoutMirrorTracker : public QObject
{
    Q_OBJECT

public:
    LayoutMirrorTracker(QQuickItem* item, std::function<void()> changed);
    void attach();
    bool mirrored() const;

private slots:
    void notify();

private:
    QQuickItem* m_item;
    std::function<void()> m_changed;
    QQmlProperty m_property;
};
