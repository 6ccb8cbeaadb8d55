#include "VideoQrCode.h"

#include <QPainter>

#include <qrencode.h>

namespace {
constexpr int quietZone = 4;
}

VideoQrCode::VideoQrCode(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
}

void VideoQrCode::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_image = image(text);
    update();
    emit textChanged();
}

QImage VideoQrCode::image(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                     0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int side = code->width + 2 * quietZone;
    QImage result(side, side, QImage::Format_RGB32);
    result.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                result.setPixel(x + quietZone, y + quietZone, qRgb(0, 0, 0));
    QRcode_free(code);
    return result;
}

void VideoQrCode::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // Whole pixels per module where the item allows, centred.
    const int side = int(std::min(width(), height()));
    const int scale = std::max(1, side / m_image.width());
    const int drawn = scale * m_image.width();
    const QRect target((int(width()) - drawn) / 2, (int(height()) - drawn) / 2, drawn, drawn);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    painter->drawImage(target, m_image);
}
