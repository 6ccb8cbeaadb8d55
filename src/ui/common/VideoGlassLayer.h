#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>

class LayoutMirrorTracker;

// One painted layer of the shared glass pieces, in the current theme and appearance:
//   Backing        the card behind content: shadow, control background, material and raised fills.
//                  Its shadow reaches `overhang` beyond the shape, so place it with margins of -overhang.
//   Border         the one-device-pixel gradient edge drawn over the content.
//   ProminentFill  the accent gradient face of a prominent button.
//   PressOverlay   the white wash of an active button (show it with the item's opacity).
//   PickerHighlight the accent fill and edge of a hovered picker item (show it with the item's opacity).
// Gradients run from the top-leading to the bottom-trailing corner, mirrored for right-to-left content.
class VideoGlassLayer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(Material material READ material WRITE setMaterial NOTIFY changed)
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted NOTIFY changed)
    Q_PROPERTY(qreal overhang READ overhang NOTIFY changed)

public:
    enum Part { Backing, Border, ProminentFill, PressOverlay, PickerHighlight };
    Q_ENUM(Part)
    enum Material { UltraThin, Thin, Regular, Thick };
    Q_ENUM(Material)

    explicit VideoGlassLayer(QQuickItem* parent = nullptr);

    Part part() const { return m_part; }
    void setPart(Part part);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    Material material() const { return m_material; }
    void setMaterial(Material material);
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    qreal overhang() const;

    void paint(QPainter* painter) override;

signals:
    void changed();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void paintBacking(QPainter* painter, const QRectF& shapeRect);
    void paintBorder(QPainter* painter, const QRectF& shapeRect);
    qreal displayScale() const;
    bool mirrored() const;
    void changedLook();

    Part m_part = Backing;
    qreal m_radius = 12;
    Material m_material = UltraThin;
    bool m_highlighted = false;
    LayoutMirrorTracker* m_mirror;
    QImage m_shadow;
    QString m_shadowKey;
};
