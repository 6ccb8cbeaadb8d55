#include "VideoProgressTrack.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

namespace {

class ProgressTrackAccessible : public QAccessibleObject, public QAccessibleValueInterface
{
public:
    explicit ProgressTrackAccessible(VideoProgressTrack* track) : QAccessibleObject(track) {}

    VideoProgressTrack* track() const { return static_cast<VideoProgressTrack*>(object()); }

    QAccessibleInterface* parent() const override
    {
        QQuickItem* parentItem = track()->parentItem();
        if (parentItem)
            return QAccessible::queryAccessibleInterface(parentItem);
        return track()->window() ? QAccessible::queryAccessibleInterface(track()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !track()->isVisible();
        state.readOnly = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return track()->accessibleName();
        case QAccessible::Description:
            return track()->accessibleDescription();
        case QAccessible::Value:
            return QString::number(track()->value());
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        const QQuickWindow* window = track()->window();
        if (!window || !track()->isVisible())
            return {};
        const QRectF scene = track()->mapRectToScene(QRectF(0, 0, track()->width(), track()->height()));
        return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QVariant currentValue() const override { return track()->value(); }
    void setCurrentValue(const QVariant&) override {} // shows progress; nothing to set
    QVariant maximumValue() const override { return track()->maximumValue(); }
    QVariant minimumValue() const override { return track()->minimumValue(); }
    QVariant minimumStepSize() const override { return 0.0; }
};

QAccessibleInterface* progressTrackFactory(const QString&, QObject* object)
{
    if (auto* track = qobject_cast<VideoProgressTrack*>(object))
        return new ProgressTrackAccessible(track);
    return nullptr;
}

} // namespace

VideoProgressTrack::VideoProgressTrack(QQuickItem* parent) : QQuickItem(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(progressTrackFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void VideoProgressTrack::setValue(qreal value)
{
    if (qFuzzyCompare(m_value, value))
        return;
    m_value = value;
    emit changed();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void VideoProgressTrack::setMinimumValue(qreal value)
{
    if (qFuzzyCompare(m_minimum, value))
        return;
    m_minimum = value;
    emit changed();
}

void VideoProgressTrack::setMaximumValue(qreal value)
{
    if (qFuzzyCompare(m_maximum, value))
        return;
    m_maximum = value;
    emit changed();
}

void VideoProgressTrack::setAccessibleName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit changed();
}

void VideoProgressTrack::setAccessibleDescription(const QString& description)
{
    if (m_description == description)
        return;
    m_description = description;
    emit changed();
}
