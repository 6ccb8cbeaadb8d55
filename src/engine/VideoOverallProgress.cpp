/*
 * Derives the shown fraction and percentage from per-stream counters. Byte sums give a stream
 * fraction, which is then combined with the high-water mark and the fragment fraction before being
 * formatted. Without an estimate or accepted stream estimates, the stream fraction is shown as it
 * is: it can reach 1 and nothing holds it up.
 */
#include "VideoOverallProgress.h"

#include <algorithm>
#include <cmath>

VideoOverallProgress::VideoOverallProgress(std::optional<double> estimate, bool acceptsEstimates)
    : acceptsStreamEstimates(acceptsEstimates)
{
    if (estimate && std::isfinite(*estimate) && *estimate > 0)
        estimatedBytes = estimate;
}

double VideoOverallProgress::receivedBytes() const
{
    double sum = 0;
    for (const Stream &stream : streams)
        sum += stream.received;
    return sum;
}

std::optional<double> VideoOverallProgress::totalBytes() const
{
    if (streams.isEmpty())
        return estimatedBytes;
    double sum = 0;
    for (const Stream &stream : streams) {
        // One stream without a total makes the sum meaningless, so the whole-transfer estimate
        // stands in, which may itself be absent.
        if (!stream.total)
            return estimatedBytes;
        sum += *stream.total;
    }
    return sum;
}

bool VideoOverallProgress::isApproximate() const
{
    if (std::any_of(streams.begin(), streams.end(), [](const Stream &s) { return s.approximate; }))
        return true;
    if (!estimatedBytes)
        return false;
    // The estimate makes the result approximate only in the cases where totalBytes() falls back on
    // it.
    return streams.isEmpty() || std::any_of(streams.begin(), streams.end(), [](const Stream &s) { return !s.total; });
}

std::optional<double> VideoOverallProgress::streamFraction() const
{
    const double received = receivedBytes();
    if (const auto total = totalBytes(); total && *total > 0)
        return std::min(received / *total, 1.0);
    // Without a byte total, fragments are pooled over the streams: 5 of 10 and 0 of 10 give 5 / 20
    // = 0.25. One stream without a count rules this out.
    const bool allCounted = !streams.isEmpty()
        && std::all_of(streams.begin(), streams.end(), [](const Stream &s) { return s.fragmentCount.has_value(); });
    if (allCounted) {
        double done = 0, count = 0;
        for (const Stream &stream : streams) {
            done += stream.fragments;
            count += *stream.fragmentCount;
        }
        return std::min(done / count, 1.0);
    }
    // Nothing received is a known 0, while bytes without a total are unknown.
    if (received == 0)
        return 0.0;
    return std::nullopt;
}

std::optional<double> VideoOverallProgress::fraction() const
{
    if (finished)
        return 1.0;
    const std::optional<double> streamPart = streamFraction();
    if (!holdsHighWater())
        return streamPart;
    // Unknown only as long as no source has given a figure; after that the mark keeps one on show.
    if (highWater == 0 && fragmentFraction == 0 && !streamPart)
        return std::nullopt;
    // With a mark of 0.6 and streams back at 0.4 the result stays 0.6.
    return std::min(std::max({highWater, streamPart.value_or(0), fragmentFraction}), 0.99);
}

void VideoOverallProgress::raiseHighWater(double x)
{
    if (!holdsHighWater())
        return;
    highWater = std::max(highWater, std::min(x, 0.99));
}

std::optional<QString> VideoOverallProgress::percentText() const
{
    const auto format = [](double value) {
        // Floored to two decimals, so progress is never overstated: 0.12349 becomes 1234 / 100,
        // shown as "12.34%".
        return QString::number(std::floor(value * 10000) / 100, 'f', 2) + u'%';
    };
    if (finished)
        return QStringLiteral("100%");
    if (!holdsHighWater()) {
        const std::optional<double> value = streamFraction();
        if (!value)
            return std::nullopt;
        if (*value == 0)
            return QStringLiteral("0%");
        if (*value >= 1)
            return QStringLiteral("100%");
        return format(*value);
    }
    const std::optional<double> value = fraction();
    if (!value)
        return std::nullopt;
    if (*value >= 0.99)
        return QString::number(0.99 * 100, 'f', 2) + u'%'; // not floored: 0.99 * 10000 is just below 9900
    if (*value == 0)
        return QStringLiteral("0%");
    return format(*value);
}
