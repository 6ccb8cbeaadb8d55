#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The small decorative effects placed around downloads are pure functions of a few inputs and of t, the
// frame date in seconds since 1 January 2001 00:00:00 UTC. Sharing that one time base keeps every
// instance of an effect in phase with every other. It has to stay a double: as a float, today's t
// (about 8e8) only moves in 64-second steps.
namespace effects {

// Platform standard colours the effects are drawn in.
enum class StandardColor { Cyan, Mint, Teal, Blue, Green, White };
QColor standardColor(StandardColor color, bool dark);

// Download pulse: p = (sin(2.6 t) + 1) / 2, in [0, 1].
double downloadPulseLevel(double t);
// Its ring's opacity (0.15 + 0.4 p) and its glow's (0.24 p).
double downloadPulseStrokeOpacity(double t);
double downloadPulseGlowOpacity(double t);

// Scan border: the start angle of its angular gradient in degrees, one full turn every 1.8 s; 0 when still.
double scanBorderAngle(double t, bool reduceMotion);

// Progress wave: phase = fmod(t, 1.4) / 1.4; a band max(0.65 W, 42) wide whose leading edge is at
// phase × (W + B) − B.
double progressWavePhase(double t);
double progressWaveBandWidth(double width);
double progressWaveBandOffset(double phase, double width);

// Equalizer: bar i (0-4) is 7 + 5 sin(5 t + 1.6 i) points high, or 7 when still.
constexpr int equalizerBarCount = 5;
double equalizerBarHeight(double t, int bar, bool reduceMotion);

// Shimmer: phase = fmod(t, period) / period; a band 0.34 W wide whose leading edge is at
// (1.34 phase − 0.34) W.
double shimmerPhase(double t, double period);
double shimmerBandWidth(double width);
double shimmerBandOffset(double phase, double width);

// Badge: how far the icon bobs down, 1 − cos(3.2 t) while transferring and moving, else 0.
double badgeBob(double t, bool transferring, bool reduceMotion);

// Session dot: 0.65 + 0.35 cos(3 t) while active (1 when still); the inactive dot is fully opaque.
double sessionDotOpacity(double t, bool active, bool reduceMotion);

// Completion mark: whether the filled mark is shown. An id is absent when it holds no value.
bool completionMarkFilled(bool completed, bool reduceMotion, const std::optional<QString>& completionID,
                          const std::optional<QString>& animatedCompletionID);

// Entrance: content shows fully and in place when visible or when motion is reduced; otherwise it is
// transparent and 8 points down.
double entranceOpacity(bool visible, bool reduceMotion);
double entranceOffset(bool visible, bool reduceMotion);

} // namespace effects
