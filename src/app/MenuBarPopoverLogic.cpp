#include "MenuBarPopoverLogic.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>

bool PopoverPointerMonitor::tick(const Tick &tick, std::optional<QPointF> &downloadClickLocation)
{
    if (downloadClickLocation) {
        if (QLineF(tick.pointer, *downloadClickLocation).length() <= ClickSlop) {
            m_misses = 0;
            return false;
        }
        downloadClickLocation.reset();
    }
    const bool nearIcon = tick.iconCentre && QLineF(tick.pointer, *tick.iconCentre).length() <= NearIconDistance;
    if (tick.popoverFrame.adjusted(-FrameMargin, -FrameMargin, FrameMargin, FrameMargin).contains(tick.pointer)) {
        m_entered = true;
        m_misses = 0;
        return false;
    }
    if (nearIcon) {
        m_misses = 0;
        return false;
    }
    ++m_misses;
    return m_entered ? m_misses > 1 : m_misses > 7;
}

QPoint popoverPosition(QSize popover, std::optional<QRect> icon, std::optional<QPoint> pointer, QRect screen)
{
    constexpr int gap = 6;
    QPoint position(screen.right() + 1 - gap - popover.width(), screen.top() + gap);
    if (icon || pointer) {
        const QRect anchor = icon ? *icon : QRect(*pointer, QSize(1, 1));
        const bool below = anchor.center().y() < screen.center().y();
        position = QPoint(anchor.center().x() - popover.width() / 2,
                          below ? anchor.bottom() + 1 + gap : anchor.top() - gap - popover.height());
    }
    position.setX(std::clamp(position.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - popover.width())));
    position.setY(std::clamp(position.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - popover.height())));
    return position;
}

QImage drawStatusIcon(const QImage &source, bool active, int points, qreal devicePixelRatio)
{
    const int pixels = qRound(points * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, points, points), source);
    if (active) {
        // A 6 × 6 dot at the lower right corner (x 12…18, y 12…18 of an 18-point square).
        const qreal dot = points / 3.0;
        painter.setPen(QPen(Qt::white, 0.75));
        painter.setBrush(QColor(52, 199, 89)); // the system green
        painter.drawEllipse(QRectF(points - dot, points - dot, dot, dot));
    }
    return image;
}
