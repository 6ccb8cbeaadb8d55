#include "VideoEffectMath.h"

#include <algorithm>
#include <cmath>

namespace effects {

QColor standardColor(StandardColor color, bool dark)
{
    switch (color) {
    case StandardColor::Cyan: return dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
    case StandardColor::Mint: return dark ? QColor(99, 230, 226) : QColor(0, 199, 190);
    case StandardColor::Teal: return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
    case StandardColor::Blue: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case StandardColor::Green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case StandardColor::White: return QColor(255, 255, 255);
    }
    return {};
}

double downloadPulseLevel(double t) { return (std::sin(2.6 * t) + 1) / 2; }
double downloadPulseStrokeOpacity(double t) { return 0.15 + 0.4 * downloadPulseLevel(t); }
double downloadPulseGlowOpacity(double t) { return 0.24 * downloadPulseLevel(t); }

double scanBorderAngle(double t, bool reduceMotion) { return reduceMotion ? 0 : std::fmod(t, 1.8) * 200; }

double progressWavePhase(double t) { return std::fmod(t, 1.4) / 1.4; }
double progressWaveBandWidth(double width) { return std::max(0.65 * width, 42.0); }
double progressWaveBandOffset(double phase, double width)
{
    const double band = progressWaveBandWidth(width);
    return phase * (width + band) - band;
}

double equalizerBarHeight(double t, int bar, bool reduceMotion)
{
    return reduceMotion ? 7 : 7 + 5 * std::sin(5 * t + 1.6 * bar);
}

double shimmerPhase(double t, double period) { return period > 0 ? std::fmod(t, period) / period : 0; }
double shimmerBandWidth(double width) { return 0.34 * width; }
double shimmerBandOffset(double phase, double width) { return (1.34 * phase - 0.34) * width; }

double badgeBob(double t, bool transferring, bool reduceMotion)
{
    return transferring && !reduceMotion ? 1 - std::cos(3.2 * t) : 0;
}

double sessionDotOpacity(double t, bool active, bool reduceMotion)
{
    if (!active || reduceMotion)
        return 1;
    return 0.65 + 0.35 * std::cos(3 * t);
}

bool completionMarkFilled(bool completed, bool reduceMotion, const std::optional<QString>& completionID,
                          const std::optional<QString>& animatedCompletionID)
{
    return completed && (reduceMotion || !completionID || animatedCompletionID == completionID);
}

double entranceOpacity(bool visible, bool reduceMotion) { return visible || reduceMotion ? 1 : 0; }
double entranceOffset(bool visible, bool reduceMotion) { return visible || reduceMotion ? 0 : 8; }

} // namespace effects
