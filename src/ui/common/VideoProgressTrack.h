#pragma once

#include <QQmlEngine>
#include <QQuickItem>

// The item a progress bar draws in, read by screen readers as a progress bar with a value (Qt Quick
// only gives sliders, spin boxes, dials and scroll bars the value interface, so its name and
// description are set here rather than through Accessible).
class VideoProgressTrack : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(qreal minimumValue READ minimumValue WRITE setMinimumValue NOTIFY changed)
    Q_PROPERTY(qreal maximumValue READ maximumValue WRITE setMaximumValue NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName WRITE setAccessibleName NOTIFY changed)
    Q_PROPERTY(QString accessibleDescription READ accessibleDescription WRITE setAccessibleDescription NOTIFY changed)

public:
    explicit VideoProgressTrack(QQuickItem* parent = nullptr);

    qreal value() const { return m_value; }
    void setValue(qreal value);
    qreal minimumValue() const { return m_minimum; }
    void setMinimumValue(qreal value);
    qreal maximumValue() const { return m_maximum; }
    void setMaximumValue(qreal value);
    QString accessibleName() const { return m_name; }
    void setAccessibleName(const QString& name);
    QString accessibleDescription() const { return m_description; }
    void setAccessibleDescription(const QString& description);

signals:
    void changed();

private:
    qreal m_value = 0;
    qreal m_minimum = 0;
    qreal m_maximum = 100;
    QString m_name;
    QString m_description;
};
