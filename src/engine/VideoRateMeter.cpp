#include "VideoRateMeter.h"

#include <chrono>
#include <cmath>
#include <optional>

double systemUptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void VideoRateMeter::add(double bytes, double time)
{
    if (!std::isfinite(bytes) || bytes < 0)
        return;
    if (!samples.isEmpty() && samples.last().bytes > bytes)
        samples.clear();
    if (!samples.isEmpty() && time - samples.last().time < 0.15)
        return;
    samples.append({time, bytes});
    qsizetype firstKept = 0;
    while (firstKept < samples.size() && time - samples[firstKept].time > 15)
        ++firstKept;
    firstKept = std::max(firstKept, samples.size() - 100);
    samples.remove(0, firstKept);
}

bool VideoRateMeter::isFresh(double now) const
{
    return !samples.isEmpty() && now - samples.last().time < 5;
}

std::optional<double> VideoRateMeter::rate(double now) const
{
    if (samples.size() < 2)
        return std::nullopt;
    const Sample &oldest = samples.first();
    const Sample &newest = samples.last();
    if (now - newest.time >= 5 || oldest.time >= newest.time)
        return std::nullopt;
    return std::max(newest.bytes - oldest.bytes, 0.0) / (newest.time - oldest.time);
}
