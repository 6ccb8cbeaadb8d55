#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QTimer>

#include <optional>
#include <vector>

class VideoEffectTimeline;

// Stores a painted effect's property and asks for a repaint; false when nothing changed.
template <typename T> bool setAndUpdate(QQuickPaintedItem* item, T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    item->update();
    return true;
}

// The one clock of the decorative effects. One timer serves every running timeline; it fires at the
// shortest interval any of them asks for and hands each the frame date once its own interval has
// passed. With no timeline running the timer stops, so still effects cost nothing.
class VideoEffectClock : public QObject
{
    Q_OBJECT
public:
    static VideoEffectClock* instance();

    // The frame date: seconds since 1 January 2001 00:00:00 UTC.
    double now() const;
    // Pins the frame date (pictures and tests); nullopt returns to the wall clock.
    void setFixedTime(std::optional<double> seconds);
    // Timer ticks since start, for measuring what the effects cost.
    quint64 ticks() const { return m_ticks; }
    int runningTimelines() const { return int(m_timelines.size()); }

    void attach(VideoEffectTimeline* timeline);
    void detach(VideoEffectTimeline* timeline);

private:
    VideoEffectClock();
    void retime();
    void tick();

    QTimer m_timer;
    std::vector<VideoEffectTimeline*> m_timelines;
    std::optional<double> m_fixed;
    quint64 m_ticks = 0;
};

// Placed inside an effect: gives it t, renewed at most every `minimumInterval` seconds while the effect
// can move (`moving`: the effect's own conditions such as reduce motion), is shown, and its window is
// active. Otherwise t stays where it was.
class VideoEffectTimeline : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double minimumInterval READ minimumInterval WRITE setMinimumInterval NOTIFY minimumIntervalChanged)
    Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(double t READ t NOTIFY tChanged)

public:
    explicit VideoEffectTimeline(QQuickItem* parent = nullptr);
    ~VideoEffectTimeline() override;

    double minimumInterval() const { return m_interval; }
    void setMinimumInterval(double seconds);
    bool moving() const { return m_moving; }
    void setMoving(bool moving);
    bool running() const { return m_running; }
    double t() const { return m_t; }

    // Called by the clock.
    void advance(double now);

signals:
    void minimumIntervalChanged();
    void movingChanged();
    void runningChanged();
    void tChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void updateRunning();

    double m_interval = 1.0 / 30;
    bool m_moving = true;
    bool m_running = false;
    double m_t;
    QMetaObject::Connection m_windowActive;
};

// The effects' arithmetic and colours for QML.
class VideoEffects : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor cyan(bool dark) const;
    Q_INVOKABLE QColor mint(bool dark) const;
    Q_INVOKABLE QColor teal(bool dark) const;
    Q_INVOKABLE QColor blue(bool dark) const;
    Q_INVOKABLE QColor green(bool dark) const;
    Q_INVOKABLE double downloadPulseStrokeOpacity(double t) const;
    Q_INVOKABLE double downloadPulseGlowOpacity(double t) const;
    Q_INVOKABLE double scanBorderAngle(double t, bool reduceMotion) const;
    Q_INVOKABLE double progressWavePhase(double t) const;
    Q_INVOKABLE double progressWaveBandWidth(double width) const;
    Q_INVOKABLE double progressWaveBandOffset(double phase, double width) const;
    Q_INVOKABLE double equalizerBarHeight(double t, int bar, bool reduceMotion) const;
    Q_INVOKABLE double shimmerPhase(double t, double period) const;
    Q_INVOKABLE double shimmerBandWidth(double width) const;
    Q_INVOKABLE double shimmerBandOffset(double phase, double width) const;
    Q_INVOKABLE double badgeBob(double t, bool transferring, bool reduceMotion) const;
    Q_INVOKABLE double sessionDotOpacity(double t, bool active, bool reduceMotion) const;
    // Ids from QML: undefined or null is "none".
    Q_INVOKABLE bool completionMarkFilled(bool completed, bool reduceMotion, const QVariant& completionID,
                                          const QVariant& animatedCompletionID) const;
    Q_INVOKABLE double entranceOpacity(bool visible, bool reduceMotion) const;
    Q_INVOKABLE double entranceOffset(bool visible, bool reduceMotion) const;
};

// A rounded rectangle (continuous corners, radius `radius`) stroked inside its bounds with a `lineWidth`
// line in `color` at `strokeOpacity`, or, with `angularGradient`, with the scan gradient (blue 0.3, cyan,
// white, mint, blue 0.3, blue 0.3) starting at `angle` degrees. Under it a glow of `glowRadius` in
// `glowColor` at `glowOpacity`. Hidden from accessibility.
class VideoEffectRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius MEMBER m_radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal lineWidth MEMBER m_lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeOpacity MEMBER m_strokeOpacity WRITE setStrokeOpacity NOTIFY strokeOpacityChanged)
    Q_PROPERTY(bool angularGradient MEMBER m_angular WRITE setAngularGradient NOTIFY angularGradientChanged)
    Q_PROPERTY(qreal angle MEMBER m_angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(bool dark MEMBER m_dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor glowColor MEMBER m_glowColor WRITE setGlowColor NOTIFY glowColorChanged)
    Q_PROPERTY(qreal glowOpacity MEMBER m_glowOpacity WRITE setGlowOpacity NOTIFY glowOpacityChanged)
    Q_PROPERTY(qreal glowRadius MEMBER m_glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)

public:
    explicit VideoEffectRing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setRadius(qreal v) { if (setAndUpdate(this, m_radius, v)) emit radiusChanged(); }
    void setLineWidth(qreal v) { if (setAndUpdate(this, m_lineWidth, v)) emit lineWidthChanged(); }
    void setColor(const QColor& v) { if (setAndUpdate(this, m_color, v)) emit colorChanged(); }
    void setStrokeOpacity(qreal v) { if (setAndUpdate(this, m_strokeOpacity, v)) emit strokeOpacityChanged(); }
    void setAngularGradient(bool v) { if (setAndUpdate(this, m_angular, v)) emit angularGradientChanged(); }
    void setAngle(qreal v) { if (setAndUpdate(this, m_angle, v)) emit angleChanged(); }
    void setDark(bool v) { if (setAndUpdate(this, m_dark, v)) emit darkChanged(); }
    void setGlowColor(const QColor& v) { if (setAndUpdate(this, m_glowColor, v)) emit glowColorChanged(); }
    void setGlowOpacity(qreal v) { if (setAndUpdate(this, m_glowOpacity, v)) emit glowOpacityChanged(); }
    void setGlowRadius(qreal v) { if (setAndUpdate(this, m_glowRadius, v)) emit glowRadiusChanged(); }

signals:
    void radiusChanged();
    void lineWidthChanged();
    void colorChanged();
    void strokeOpacityChanged();
    void angularGradientChanged();
    void angleChanged();
    void darkChanged();
    void glowColorChanged();
    void glowOpacityChanged();
    void glowRadiusChanged();

private:
    QPainterPath strokeShape() const;

    qreal m_radius = 8;
    qreal m_lineWidth = 1.25;
    QColor m_color = Qt::cyan;
    qreal m_strokeOpacity = 1;
    bool m_angular = false;
    qreal m_angle = 0;
    bool m_dark = true;
    QColor m_glowColor = Qt::cyan;
    qreal m_glowOpacity = 0;
    qreal m_glowRadius = 0;
    // The glow at full strength, kept while size, shape and colour stay: only its opacity moves.
    QImage m_glow;
    QString m_glowKey;
};

// The application's badge picture: its icon, loaded once per process and fitted keeping its aspect
// ratio into the item less `margin` on every side, moved `bob` points down, with a shadow under it and,
// while `shimmerPhase` is 0 to 1, the shimmer band passing over it clipped to the icon's rounded corners.
class VideoAppIconImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal margin MEMBER m_margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(qreal bob MEMBER m_bob WRITE setBob NOTIFY bobChanged)
    Q_PROPERTY(qreal shimmerPhase MEMBER m_shimmerPhase WRITE setShimmerPhase NOTIFY shimmerPhaseChanged)
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor WRITE setShadowColor NOTIFY shadowColorChanged)
    Q_PROPERTY(qreal shadowRadius MEMBER m_shadowRadius WRITE setShadowRadius NOTIFY shadowRadiusChanged)
    Q_PROPERTY(qreal shadowOffset MEMBER m_shadowOffset WRITE setShadowOffset NOTIFY shadowOffsetChanged)
public:
    explicit VideoAppIconImage(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The program's bundled icon, or the application's own window icon when that cannot be read.
    static QImage appIcon();

    void setMargin(qreal v) { if (setAndUpdate(this, m_margin, v)) emit marginChanged(); }
    void setBob(qreal v) { if (setAndUpdate(this, m_bob, v)) emit bobChanged(); }
    void setShimmerPhase(qreal v) { if (setAndUpdate(this, m_shimmerPhase, v)) emit shimmerPhaseChanged(); }
    void setCornerRadius(qreal v) { if (setAndUpdate(this, m_cornerRadius, v)) emit cornerRadiusChanged(); }
    void setShadowColor(const QColor& v) { if (setAndUpdate(this, m_shadowColor, v)) emit shadowColorChanged(); }
    void setShadowRadius(qreal v) { if (setAndUpdate(this, m_shadowRadius, v)) emit shadowRadiusChanged(); }
    void setShadowOffset(qreal v) { if (setAndUpdate(this, m_shadowOffset, v)) emit shadowOffsetChanged(); }

signals:
    void marginChanged();
    void bobChanged();
    void shimmerPhaseChanged();
    void cornerRadiusChanged();
    void shadowColorChanged();
    void shadowRadiusChanged();
    void shadowOffsetChanged();

private:

    qreal m_margin = 0;
    qreal m_bob = 0;
    qreal m_shimmerPhase = -1;
    qreal m_cornerRadius = 12;
    QColor m_shadowColor = Qt::transparent;
    qreal m_shadowRadius = 0;
    qreal m_shadowOffset = 0;
    QPainterPath m_outline;
    QString m_outlineKey;
    QImage m_shadow;
    QString m_shadowKey;
};
