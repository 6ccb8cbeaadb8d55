#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Runs two contenders in turn, `rounds` times each, and reports the median wall time of each.
struct SideBySide {
    double first = 0;  // seconds
    double second = 0;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline SideBySide sideBySide(int rounds, const std::function<bool()> &first, const std::function<bool()> &second)
{
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            // Alternate which goes first, so neither always meets a warm or a cold cache.
            const bool runFirst = (round + which) % 2 == 0;
            QElapsedTimer clock;
            clock.start();
            const bool ok = runFirst ? first() : second();
            const double seconds = clock.nsecsElapsed() / 1e9;
            if (!ok) {
                std::fprintf(stderr, "a run failed\n");
                return {};
            }
            (runFirst ? a : b).push_back(seconds);
        }
    }
    return {median(a), median(b)};
}

// Where generated benchmark media is kept between runs.
inline QString benchMediaFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/tavrin-bench-media");
    QDir().mkpath(folder);
    return folder;
}
