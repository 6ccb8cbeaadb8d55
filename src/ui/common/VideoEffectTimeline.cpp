#include "VideoEffectTimeline.h"

#include "ContinuousShape.h"
#include "VideoEffectMath.h"
#include "VideoSurfaceStyle.h"

#include <QBitmap>
#include <QConicalGradient>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

VideoEffectClock* VideoEffectClock::instance()
{
    static VideoEffectClock* clock = new VideoEffectClock;
    return clock;
}

VideoEffectClock::VideoEffectClock()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &VideoEffectClock::tick);
}

double VideoEffectClock::now() const
{
    return m_fixed ? *m_fixed : secondsSinceReferenceDate(QDateTime::currentDateTimeUtc());
}

void VideoEffectClock::setFixedTime(std::optional<double> seconds)
{
    m_fixed = seconds;
}

void VideoEffectClock::attach(VideoEffectTimeline* timeline)
{
    if (std::find(m_timelines.begin(), m_timelines.end(), timeline) == m_timelines.end())
        m_timelines.push_back(timeline);
    retime();
}

void VideoEffectClock::detach(VideoEffectTimeline* timeline)
{
    std::erase(m_timelines, timeline);
    retime();
}

void VideoEffectClock::retime()
{
    if (m_timelines.empty()) {
        m_timer.stop();
        return;
    }
    double shortest = m_timelines.front()->minimumInterval();
    for (const VideoEffectTimeline* timeline : m_timelines)
        shortest = std::min(shortest, timeline->minimumInterval());
    const int ms = std::max(1, int(std::lround(shortest * 1000)));
    if (!m_timer.isActive() || m_timer.interval() != ms)
        m_timer.start(ms);
}

void VideoEffectClock::tick()
{
    ++m_ticks;
    const double t = now();
    // A timeline may stop while being advanced (its effect hides), so walk a copy.
    const std::vector<VideoEffectTimeline*> timelines = m_timelines;
    for (VideoEffectTimeline* timeline : timelines)
        timeline->advance(t);
}

VideoEffectTimeline::VideoEffectTimeline(QQuickItem* parent)
    : QQuickItem(parent)
    , m_t(VideoEffectClock::instance()->now())
{
}

VideoEffectTimeline::~VideoEffectTimeline()
{
    VideoEffectClock::instance()->detach(this);
}

void VideoEffectTimeline::setMinimumInterval(double seconds)
{
    seconds = std::max(seconds, 0.001);
    if (seconds == m_interval)
        return;
    m_interval = seconds;
    emit minimumIntervalChanged();
    if (m_running)
        VideoEffectClock::instance()->attach(this);
}

void VideoEffectTimeline::setMoving(bool moving)
{
    if (moving == m_moving)
        return;
    m_moving = moving;
    emit movingChanged();
    updateRunning();
}

void VideoEffectTimeline::advance(double now)
{
    // A timer tick can come a little early; a 5 % allowance keeps a 20 Hz effect from skipping every
    // other tick of a 30 Hz one.
    if (now != m_t && (now - m_t >= m_interval * 0.95 || now < m_t)) {
        m_t = now;
        emit tChanged();
    }
}

void VideoEffectTimeline::componentComplete()
{
    QQuickItem::componentComplete();
    updateRunning();
}

void VideoEffectTimeline::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemSceneChange) {
        disconnect(m_windowActive);
        if (data.window)
            m_windowActive = connect(data.window, &QWindow::activeChanged, this, &VideoEffectTimeline::updateRunning);
    }
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        updateRunning();
}

void VideoEffectTimeline::updateRunning()
{
    const bool run = isComponentComplete() && m_moving && isVisible() && window() && window()->isActive();
    if (run == m_running)
        return;
    m_running = run;
    if (run) {
        // A resumed effect jumps to where it belongs now.
        const double now = VideoEffectClock::instance()->now();
        if (now != m_t) {
            m_t = now;
            emit tChanged();
        }
        VideoEffectClock::instance()->attach(this);
    } else {
        VideoEffectClock::instance()->detach(this);
    }
    emit runningChanged();
}

// --- arithmetic for QML

namespace {
std::optional<QString> idFrom(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}
} // namespace

QColor VideoEffects::cyan(bool dark) const { return effects::standardColor(effects::StandardColor::Cyan, dark); }
QColor VideoEffects::mint(bool dark) const { return effects::standardColor(effects::StandardColor::Mint, dark); }
QColor VideoEffects::teal(bool dark) const { return effects::standardColor(effects::StandardColor::Teal, dark); }
QColor VideoEffects::blue(bool dark) const { return effects::standardColor(effects::StandardColor::Blue, dark); }
QColor VideoEffects::green(bool dark) const { return effects::standardColor(effects::StandardColor::Green, dark); }
double VideoEffects::downloadPulseStrokeOpacity(double t) const { return effects::downloadPulseStrokeOpacity(t); }
double VideoEffects::downloadPulseGlowOpacity(double t) const { return effects::downloadPulseGlowOpacity(t); }
double VideoEffects::scanBorderAngle(double t, bool reduceMotion) const { return effects::scanBorderAngle(t, reduceMotion); }
double VideoEffects::progressWavePhase(double t) const { return effects::progressWavePhase(t); }
double VideoEffects::progressWaveBandWidth(double width) const { return effects::progressWaveBandWidth(width); }
double VideoEffects::progressWaveBandOffset(double phase, double width) const
{
    return effects::progressWaveBandOffset(phase, width);
}
double VideoEffects::equalizerBarHeight(double t, int bar, bool reduceMotion) const
{
    return effects::equalizerBarHeight(t, bar, reduceMotion);
}
double VideoEffects::shimmerPhase(double t, double period) const { return effects::shimmerPhase(t, period); }
double VideoEffects::shimmerBandWidth(double width) const { return effects::shimmerBandWidth(width); }
double VideoEffects::shimmerBandOffset(double phase, double width) const { return effects::shimmerBandOffset(phase, width); }
double VideoEffects::badgeBob(double t, bool transferring, bool reduceMotion) const
{
    return effects::badgeBob(t, transferring, reduceMotion);
}
double VideoEffects::sessionDotOpacity(double t, bool active, bool reduceMotion) const
{
    return effects::sessionDotOpacity(t, active, reduceMotion);
}
bool VideoEffects::completionMarkFilled(bool completed, bool reduceMotion, const QVariant& completionID,
                                        const QVariant& animatedCompletionID) const
{
    return effects::completionMarkFilled(completed, reduceMotion, idFrom(completionID), idFrom(animatedCompletionID));
}
double VideoEffects::entranceOpacity(bool visible, bool reduceMotion) const { return effects::entranceOpacity(visible, reduceMotion); }
double VideoEffects::entranceOffset(bool visible, bool reduceMotion) const { return effects::entranceOffset(visible, reduceMotion); }

// --- ring

VideoEffectRing::VideoEffectRing(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPainterPath VideoEffectRing::strokeShape() const
{
    // The item reaches past the ring by twice the glow radius on every side so the glow is not cut off;
    // the line is inset by half its width so it stays within the ring's bounds.
    const qreal margin = 2 * m_glowRadius + m_lineWidth / 2;
    const QRectF r = boundingRect().adjusted(margin, margin, -margin, -margin);
    return continuousRoundedRect(r, std::max<qreal>(0, m_radius - m_lineWidth / 2));
}

void VideoEffectRing::paint(QPainter* painter)
{
    if (boundingRect().width() <= 4 * m_glowRadius + m_lineWidth || boundingRect().height() <= 4 * m_glowRadius + m_lineWidth)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath ring = strokeShape();
    QPainterPathStroker stroker;
    stroker.setWidth(m_lineWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    const QPainterPath line = stroker.createStroke(ring);

    if (m_glowRadius > 0 && m_glowOpacity > 0) {
        const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QString key = QStringLiteral("%1x%2@%3:%4:%5:%6:%7")
                                .arg(width()).arg(height()).arg(dpr).arg(m_glowColor.name()).arg(m_glowRadius)
                                .arg(m_lineWidth).arg(m_radius);
        if (key != m_glowKey) {
            m_glow = blurredShadow(line, m_glowRadius, m_glowColor, dpr);
            m_glowKey = key;
        }
        painter->save();
        painter->setOpacity(m_glowOpacity);
        const QRectF at = line.boundingRect().adjusted(-m_glowRadius, -m_glowRadius, m_glowRadius, m_glowRadius);
        painter->drawImage(at.topLeft(), m_glow);
        painter->restore();
    }

    if (m_angular) {
        using effects::StandardColor;
        QColor faintBlue = effects::standardColor(StandardColor::Blue, m_dark);
        faintBlue.setAlphaF(0.3);
        // Qt's conical gradient runs counter-clockwise from its angle; the scan turns clockwise on screen,
        // so the stops are laid out from the far end.
        QConicalGradient gradient(ring.boundingRect().center(), -m_angle);
        const QColor stops[] = {faintBlue,
                                effects::standardColor(StandardColor::Cyan, m_dark),
                                effects::standardColor(StandardColor::White, m_dark),
                                effects::standardColor(StandardColor::Mint, m_dark),
                                faintBlue,
                                faintBlue};
        for (int i = 0; i < 6; ++i)
            gradient.setColorAt(1.0 - i / 5.0, stops[i]);
        painter->fillPath(line, gradient);
    } else {
        QColor color = m_color;
        color.setAlphaF(color.alphaF() * std::clamp<qreal>(m_strokeOpacity, 0, 1));
        painter->fillPath(line, color);
    }
}

// --- application icon

VideoAppIconImage::VideoAppIconImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QImage VideoAppIconImage::appIcon()
{
    // Loaded on first use and kept; a function-local static is safe against concurrent first use.
    static const QImage icon = [] {
        QImage image = QIcon(QStringLiteral(":/icons/tavrin-video-downloader.svg")).pixmap(176).toImage();
        if (image.isNull())
            image = QGuiApplication::windowIcon().pixmap(176).toImage();
        return image;
    }();
    return icon;
}

void VideoAppIconImage::paint(QPainter* painter)
{
    const QImage icon = appIcon();
    const QRectF box = boundingRect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (icon.isNull() || box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF fitted = QSizeF(icon.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2 + m_bob,
                        fitted.width(), fitted.height());

    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QString outlineKey = QStringLiteral("%1x%2@%3").arg(fitted.width()).arg(fitted.height()).arg(dpr);
    if (outlineKey != m_outlineKey) {
        // The icon's own outline, from its opaque pixels: the shadow follows it and the shimmer stays in it.
        const QImage scaled = icon.scaled((fitted * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainterPath outline;
        outline.addRegion(QRegion(QBitmap::fromImage(scaled.createAlphaMask())));
        m_outline = QTransform::fromScale(1 / dpr, 1 / dpr).map(outline).simplified();
        m_outlineKey = outlineKey;
        m_shadowKey.clear();
    }
    if (m_shadowColor.alpha() > 0 && m_shadowRadius > 0) {
        const QString key = outlineKey + QStringLiteral(":%1:%2").arg(m_shadowColor.name(QColor::HexArgb)).arg(m_shadowRadius);
        if (key != m_shadowKey) {
            m_shadow = blurredShadow(m_outline, m_shadowRadius, m_shadowColor, dpr);
            m_shadowKey = key;
        }
        const QPointF origin = target.topLeft() + m_outline.boundingRect().topLeft();
        painter->drawImage(origin + QPointF(-m_shadowRadius, m_shadowOffset - m_shadowRadius), m_shadow);
    }
    painter->drawImage(target, icon);

    if (m_shimmerPhase >= 0) {
        const qreal bandWidth = effects::shimmerBandWidth(target.width());
        const qreal offset = effects::shimmerBandOffset(m_shimmerPhase, target.width());
        QLinearGradient band(target.x() + offset, 0, target.x() + offset + bandWidth, 0);
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, qRound(0.38 * 255)));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        painter->save();
        painter->setClipPath(m_outline.translated(target.topLeft()).intersected(continuousRoundedRect(target, m_cornerRadius)));
        painter->fillRect(QRectF(target.x() + offset, target.y(), bandWidth, target.height()), band);
        painter->restore();
    }
}
