#include "VideoAmbientBackground.h"

#include "LayoutMirrorTracker.h"
#include "VideoTheme.h"

#include <QDateTime>
#include <QPainter>
#include <QQuickWindow>

VideoAmbientBackground::VideoAmbientBackground(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_mirror(new LayoutMirrorTracker(this, [this] { update(); }))
{
    m_timer.setInterval(1000 / 12);
    connect(&m_timer, &QTimer::timeout, this, &VideoAmbientBackground::tick);
    connect(VideoTheme::instance(), &VideoTheme::appearanceChanged, this, [this] {
        updateTimeline();
        update();
    });
}

void VideoAmbientBackground::setAnimates(bool animates)
{
    if (animates == m_animates)
        return;
    m_animates = animates;
    emit animatesChanged();
    updateTimeline();
}

void VideoAmbientBackground::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_mirror->attach();
    updateTimeline();
}

void VideoAmbientBackground::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemSceneChange) {
        disconnect(m_windowActive);
        if (data.window)
            m_windowActive = connect(data.window, &QWindow::activeChanged, this, &VideoAmbientBackground::updateTimeline);
        QMetaObject::invokeMethod(this, &VideoAmbientBackground::updateTimeline, Qt::QueuedConnection);
    }
    QQuickPaintedItem::itemChange(change, data);
}

void VideoAmbientBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The backdrop is nothing but soft gradients: a third of the resolution, smoothly scaled up, looks
    // the same and keeps twelve repaints a second cheap.
    setTextureSize(QSize(std::max(1, int(newGeometry.width() / 3)), std::max(1, int(newGeometry.height() / 3))));
}

void VideoAmbientBackground::updateTimeline()
{
    const bool wasRunning = m_timer.isActive();
    const bool run = m_animates && !VideoTheme::instance()->reduceMotion() && window() && window()->isActive();
    // Whether running or not, show the spots where they belong now: a resumed drift jumps to the
    // current time, and a still one sits at s = 0.
    tick();
    if (run && !wasRunning)
        m_timer.start();
    else if (!run && wasRunning)
        m_timer.stop();
    if (run != wasRunning)
        emit runningChanged();
}

void VideoAmbientBackground::tick()
{
    const qreal phase = ambientPhase(secondsSinceReferenceDate(QDateTime::currentDateTimeUtc()), m_animates,
                                     VideoTheme::instance()->reduceMotion());
    if (!qFuzzyCompare(phase + 2, m_phase + 2)) {
        m_phase = phase;
        emit phaseChanged();
    }
    update();
}

void VideoAmbientBackground::paint(QPainter* painter)
{
    const QRectF r = boundingRect();
    if (r.isEmpty())
        return;
    const VideoAppearance appearance = VideoTheme::instance()->appearance();
    const AmbientBackdropLook look = ambientBackdropLook(appearance, m_phase);
    const bool rtl = m_mirror->mirrored();
    const auto unit = [&](QPointF p) { return QPointF(r.left() + (rtl ? 1 - p.x() : p.x()) * r.width(), r.top() + p.y() * r.height()); };

    QLinearGradient base(unit({0.5, 0}), unit({1, 1}));
    base.setColorAt(0, look.gradientStart);
    base.setColorAt(1, look.gradientEnd);
    painter->fillRect(r, windowBackgroundColor(appearance.dark));
    painter->fillRect(r, base);

    const auto spot = [&](QPointF center, qreal radius, QColor color) {
        QRadialGradient gradient(unit(center), radius);
        gradient.setColorAt(0, color);
        color.setAlpha(0);
        gradient.setColorAt(1, color);
        painter->fillRect(r, gradient);
    };
    spot(look.accentCenter, look.accentRadius, look.accentSpot);
    spot(look.glowCenter, look.glowRadius, look.glowSpot);
}
