#include "ContinuousShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    constexpr qreal reach = 1.52866483; // how far along each edge a corner's curve starts
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / reach);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // One corner as offsets from the corner point: along the incoming edge (a) and across it (b).
    struct Step { qreal c1a, c1b, c2a, c2b, a, b; };
    const Step steps[] = {
        {1.08849323, 0, 0.86840689, 0, 0.66993427, 0.06549600},
        {0.37282392, 0.16905899, 0.16905899, 0.37282392, 0.06549600, 0.66993427},
        {0, 0.86840689, 0, 1.08849323, 0, reach},
    };
    const qreal l = rect.left(), t = rect.top(), ri = rect.right(), bo = rect.bottom();
    // Each corner maps (a, b) to a point: a measured back along the edge we arrive on, b along the next.
    const auto corner = [&](auto point) {
        for (const Step& s : steps)
            path.cubicTo(point(s.c1a, s.c1b), point(s.c2a, s.c2b), point(s.a, s.b));
    };
    path.moveTo(l + reach * r, t);
    path.lineTo(ri - reach * r, t);
    corner([&](qreal a, qreal b) { return QPointF(ri - a * r, t + b * r); });
    path.lineTo(ri, bo - reach * r);
    corner([&](qreal a, qreal b) { return QPointF(ri - b * r, bo - a * r); });
    path.lineTo(l + reach * r, bo);
    corner([&](qreal a, qreal b) { return QPointF(l + a * r, bo - b * r); });
    path.lineTo(l, t + reach * r);
    corner([&](qreal a, qreal b) { return QPointF(l + b * r, t + a * r); });
    path.closeSubpath();
    return path;
}

namespace {

// One box-blur pass over an 8-bit alpha image, horizontally or vertically.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    std::vector<uchar> line(length);
    for (int i = 0; i < lines; ++i) {
        const auto at = [&](int j) -> uchar& {
            return horizontal ? image.scanLine(i)[j] : image.scanLine(j)[i];
        };
        for (int j = 0; j < length; ++j)
            line[j] = at(j);
        int sum = 0;
        const int window = 2 * radius + 1;
        for (int j = -radius; j <= radius; ++j)
            sum += (j >= 0 && j < length) ? line[j] : 0;
        for (int j = 0; j < length; ++j) {
            at(j) = uchar(sum / window);
            const int out = j - radius, in = j + radius + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

QImage blurredShadow(const QPainterPath& shape, qreal blurRadius, const QColor& color, qreal devicePixelRatio)
{
    const QRectF bounds = shape.boundingRect().adjusted(-blurRadius, -blurRadius, blurRadius, blurRadius);
    const QSize pixels = (bounds.size() * devicePixelRatio).toSize() + QSize(1, 1);
    if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192)
        return {};
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, Qt::black);
    }
    // Three box passes approximate a Gaussian whose visible reach is about blurRadius.
    const int box = int(std::lround(blurRadius * devicePixelRatio / 3.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, box, true);
        boxBlur(alpha, box, false);
    }
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alpha);
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}
