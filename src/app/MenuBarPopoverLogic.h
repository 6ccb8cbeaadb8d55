#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

// The parts of the tray popover's behaviour that are plain computation: the pointer monitor that closes
// the popover once the pointer stays away, where the popover goes, and the tray picture.

// Decides on each 0.1-second tick whether the popover stays open. It closes after two ticks in a row
// outside once the pointer has been inside it, and after eight when the pointer never entered; the
// pointer near the tray icon, or resting where a download was just queued, keeps it open.
class PopoverPointerMonitor {
public:
    static constexpr int IntervalMs = 100;
    static constexpr qreal NearIconDistance = 30 * 72 / 25.4; // 30 mm in points
    static constexpr qreal ClickSlop = 6;
    static constexpr qreal FrameMargin = 4;

    struct Tick {
        QPointF pointer;
        QRectF popoverFrame;
        std::optional<QPointF> iconCentre; // none when the icon's place is unknown
    };

    // True when the popover should close now. `downloadClickLocation` is cleared for good once the
    // pointer has moved more than 6 points away from it.
    bool tick(const Tick &tick, std::optional<QPointF> &downloadClickLocation);

    int misses() const { return m_misses; }
    bool entered() const { return m_entered; }

private:
    int m_misses = 0;
    bool m_entered = false;
};

// Top-left corner of the popover: centred under (or over, for a tray at the bottom of the screen) the
// icon when its place is known, else at the pointer, else at the screen's top-right corner; always
// inside the screen's available area.
QPoint popoverPosition(QSize popover, std::optional<QRect> icon, std::optional<QPoint> pointer, QRect screen);

// The tray picture, `points` × `points` at the given device pixel ratio: the application icon over the
// whole square and, while something runs, a 6-point green dot with a thin white ring in the lower right.
QImage drawStatusIcon(const QImage &source, bool active, int points = 18, qreal devicePixelRatio = 1);
