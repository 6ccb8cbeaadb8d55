#pragma once

#include <QList>

#include <optional>

// Seconds on the monotonic clock; the time base of every rate sample.
double systemUptime();

// A smoothed speed from cumulative byte counts: at most 100 samples, at least 0.15 s apart, spanning at
// most 15 s. A count that goes backwards (a new stream, a restart) starts the window afresh.
struct VideoRateMeter {
    struct Sample {
        double time = 0;
        double bytes = 0;
        bool operator==(const Sample &) const = default;
    };
    QList<Sample> samples; // oldest first

    void add(double bytes, double time = systemUptime());
    // The newest sample is less than 5 s old.
    bool isFresh(double now = systemUptime()) const;
    // Bytes per second over the window, none when stale or with fewer than two samples.
    std::optional<double> rate(double now = systemUptime()) const;

    bool operator==(const VideoRateMeter &) const = default;
};
