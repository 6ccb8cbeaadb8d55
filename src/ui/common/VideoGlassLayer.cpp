#include "VideoGlassLayer.h"

#include "ContinuousShape.h"
#include "LayoutMirrorTracker.h"
#include "VideoTheme.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>

VideoGlassLayer::VideoGlassLayer(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_mirror(new LayoutMirrorTracker(this, [this] { update(); }))
{
    setAntialiasing(true);
    connect(VideoTheme::instance(), &VideoTheme::appearanceChanged, this, &VideoGlassLayer::changedLook);
}

void VideoGlassLayer::setPart(Part part)
{
    if (part == m_part)
        return;
    m_part = part;
    changedLook();
}

void VideoGlassLayer::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    changedLook();
}

void VideoGlassLayer::setMaterial(Material material)
{
    if (material == m_material)
        return;
    m_material = material;
    changedLook();
}

void VideoGlassLayer::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    changedLook();
}

qreal VideoGlassLayer::overhang() const
{
    return m_part == Backing ? std::ceil(m_radius * 0.5 + 3) : 0;
}

void VideoGlassLayer::changedLook()
{
    emit changed();
    update();
}

void VideoGlassLayer::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_mirror->attach();
}

void VideoGlassLayer::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemDevicePixelRatioHasChanged)
        update();
    QQuickPaintedItem::itemChange(change, data);
}

qreal VideoGlassLayer::displayScale() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

bool VideoGlassLayer::mirrored() const
{
    return m_mirror->mirrored();
}

void VideoGlassLayer::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal margin = overhang();
    const QRectF shapeRect = boundingRect().adjusted(margin, margin, -margin, -margin);
    if (shapeRect.isEmpty())
        return;
    const VideoAppearance appearance = VideoTheme::instance()->appearance();
    const QPointF leading = mirrored() ? shapeRect.topRight() : shapeRect.topLeft();
    const QPointF trailing = mirrored() ? shapeRect.bottomLeft() : shapeRect.bottomRight();

    switch (m_part) {
    case Backing:
        paintBacking(painter, shapeRect);
        break;
    case Border:
        paintBorder(painter, shapeRect);
        break;
    case ProminentFill: {
        QLinearGradient gradient(leading, trailing);
        gradient.setColorAt(0, prominentFillStart(appearance));
        gradient.setColorAt(1, prominentFillEnd(appearance));
        painter->fillPath(continuousRoundedRect(shapeRect, m_radius), gradient);
        break;
    }
    case PressOverlay:
        painter->fillPath(continuousRoundedRect(shapeRect, m_radius), QColor::fromRgbF(1, 1, 1, float(PressOverlayAlpha)));
        break;
    case PickerHighlight: {
        const PickerHighlightLook look = pickerHighlightLook(appearance, true, true);
        painter->fillPath(continuousRoundedRect(shapeRect, m_radius), look.fill);
        QPen pen(look.stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter->strokePath(continuousRoundedRect(shapeRect.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5), pen);
        break;
    }
    }
}

void VideoGlassLayer::paintBacking(QPainter* painter, const QRectF& shapeRect)
{
    const VideoAppearance appearance = VideoTheme::instance()->appearance();
    const GlassSurfaceLook look = glassSurfaceLook(appearance, VideoMaterial(m_material), m_highlighted, m_radius, displayScale());
    const QPainterPath shape = continuousRoundedRect(shapeRect, m_radius);

    // The blurred shadow is the costly part; keep it until the shape or its colour changes.
    const qreal dpr = displayScale();
    const QString key = QStringLiteral("%1x%2/%3/%4/%5").arg(shapeRect.width()).arg(shapeRect.height())
                            .arg(m_radius).arg(look.shadow.name(QColor::HexArgb)).arg(dpr);
    if (key != m_shadowKey) {
        m_shadowKey = key;
        m_shadow = blurredShadow(continuousRoundedRect(QRectF(QPointF(0, 0), shapeRect.size()), m_radius),
                                 look.shadowBlur, look.shadow, dpr);
    }
    if (!m_shadow.isNull())
        painter->drawImage(shapeRect.topLeft() + QPointF(-look.shadowBlur, -look.shadowBlur + look.shadowOffsetY), m_shadow);

    painter->fillPath(shape, look.controlBackground);
    if (look.material)
        painter->fillPath(shape, *look.material);
    painter->fillPath(shape, look.raised);
}

void VideoGlassLayer::paintBorder(QPainter* painter, const QRectF& shapeRect)
{
    const VideoAppearance appearance = VideoTheme::instance()->appearance();
    const GlassSurfaceLook look = glassSurfaceLook(appearance, VideoMaterial(m_material), m_highlighted, m_radius, displayScale());
    const qreal half = look.borderWidth / 2;
    const QRectF inset = shapeRect.adjusted(half, half, -half, -half);
    QLinearGradient gradient(mirrored() ? shapeRect.topRight() : shapeRect.topLeft(),
                             mirrored() ? shapeRect.bottomLeft() : shapeRect.bottomRight());
    gradient.setColorAt(0, look.borderStart);
    gradient.setColorAt(1, look.borderEnd);
    QPen pen(QBrush(gradient), look.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->strokePath(continuousRoundedRect(inset, m_radius - half), pen);
}
