#include "VideoOnboardingIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

namespace {

const QColor ShadowColor(175, 82, 222); // purple

// Three box-blur passes in each direction approximate a Gaussian blur of the alpha channel.
void blurAlpha(QImage &image, int radius)
{
    const int w = image.width(), h = image.height();
    const int box = std::max(1, int(std::lround(radius / 1.7)));
    std::vector<int> line(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int length = horizontal ? w : h, count = horizontal ? h : w;
            for (int j = 0; j < count; ++j) {
                const auto at = [&](int i) -> uchar & {
                    return horizontal ? image.scanLine(j)[i] : image.scanLine(i)[j];
                };
                for (int i = 0; i < length; ++i)
                    line[i] = at(i);
                int sum = 0;
                for (int i = -box; i <= box; ++i)
                    sum += (i >= 0 && i < length) ? line[i] : 0;
                for (int i = 0; i < length; ++i) {
                    at(i) = uchar(sum / (2 * box + 1));
                    const int out = i - box, in = i + box + 1;
                    sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
                }
            }
        }
    }
}

const qreal ShadowMargin = VideoOnboardingIcon::ShadowRadius + VideoOnboardingIcon::ShadowOffset;

class IconPicture final : public QQuickPaintedItem {
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    void paint(QPainter *painter) override;

private:
    QImage m_cache; // icon and shadow at the last painted size and pixel ratio
};

} // namespace

VideoOnboardingIcon::VideoOnboardingIcon(QQuickItem *parent)
    : QQuickItem(parent), m_picture(new IconPicture(this))
{
    setImplicitSize(m_size, m_size);
    layoutPicture();
}

void VideoOnboardingIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutPicture();
}

// The icon is drawn centred at `size`, whatever room the item was given.
void VideoOnboardingIcon::layoutPicture()
{
    m_picture->setPosition(QPointF((width() - m_size) / 2 - ShadowMargin, (height() - m_size) / 2 - ShadowMargin));
    m_picture->setSize(QSizeF(m_size + 2 * ShadowMargin, m_size + 2 * ShadowMargin));
    m_picture->update();
}

void VideoOnboardingIcon::setSize(qreal size)
{
    if (qFuzzyCompare(m_size, size))
        return;
    m_size = size;
    setImplicitSize(size, size);
    layoutPicture();
    emit sizeChanged();
}

QImage VideoOnboardingIcon::iconImage(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer svg(QStringLiteral(":/icons/tavrin-video-downloader.svg"));
    if (svg.isValid()) {
        svg.render(&painter, QRectF(0, 0, pixels, pixels));
        return image;
    }
    // A filled circle with a down arrow cut into it.
    const qreal s = pixels;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShadowColor);
    painter.drawEllipse(QRectF(0, 0, s, s));
    painter.setPen(QPen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(s / 2, s * 0.26), QPointF(s / 2, s * 0.72));
    painter.drawPolyline(QPolygonF{{s * 0.32, s * 0.55}, {s / 2, s * 0.73}, {s * 0.68, s * 0.55}});
    return image;
}

void IconPicture::paint(QPainter *painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal size = width() - 2 * ShadowMargin;
    const int margin = int(std::lround(ShadowMargin * ratio));
    const int pixels = std::max(1, int(std::lround(size * ratio)));
    if (m_cache.isNull() || m_cache.width() != pixels + 2 * margin) {
        const QImage icon = VideoOnboardingIcon::iconImage(pixels);
        QImage shadow(pixels + 2 * margin, pixels + 2 * margin, QImage::Format_Alpha8);
        shadow.fill(0);
        {
            QPainter p(&shadow);
            p.drawImage(margin, margin + int(std::lround(VideoOnboardingIcon::ShadowOffset * ratio)), icon);
        }
        blurAlpha(shadow, int(std::lround(VideoOnboardingIcon::ShadowRadius / 2 * ratio)));
        m_cache = QImage(shadow.size(), QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        p.drawImage(0, 0, shadow);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor tint = ShadowColor;
        tint.setAlphaF(0.3);
        p.fillRect(m_cache.rect(), tint);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(margin, margin, icon);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), m_cache);
}
