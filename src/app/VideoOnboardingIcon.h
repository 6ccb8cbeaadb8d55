#pragma once

#include <QImage>
#include <QQuickItem>
#include <QQuickPaintedItem>

// The application icon of the splash and the first-launch introduction: the icon fitted into a square
// of `size` points over a soft purple shadow (30 % opacity, blur radius 24, 8 points down); a drawn
// download arrow when the icon cannot be loaded. Painted on the CPU, so it looks the same on every
// scene-graph backend. Decorative: hidden from accessibility.
class VideoOnboardingIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)

public:
    static constexpr qreal ShadowRadius = 24;
    static constexpr qreal ShadowOffset = 8;

    explicit VideoOnboardingIcon(QQuickItem *parent = nullptr);

    qreal size() const { return m_size; }
    void setSize(qreal size);

    // The icon alone at `pixels` square, or the fallback arrow.
    static QImage iconImage(int pixels);

signals:
    void sizeChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void layoutPicture();

    qreal m_size = 108;
    QQuickPaintedItem *m_picture; // the icon with its shadow, reaching past the item's edges
};
