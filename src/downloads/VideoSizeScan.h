#pragma once

#include "VideoSessionAccess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class VideoProbeGroup;

// The result of one playlist size scan.
struct PlaylistSizeSummary {
    qint64 bytes = 0;
    bool approximate = false;
    int scannedCount = 0;   // entries that contributed an estimate
    int completedCount = 0; // entries whose JSON was at hand or whose probe has finished
    int requestedCount = 0;
    QMap<int, int> resolutionCounts;      // height -> entries that reached it
    QMap<int, QByteArray> infoByIndex;    // every entry's probe JSON, cached or new

    bool operator==(const PlaylistSizeSummary &) const = default;
};

struct PlaylistSizeScanInput {
    QString enginePath;
    QString link;
    QList<int> selected;
    QString preset;
    QMap<int, QByteArray> cached;
    VideoSessionAccess session;
    int width = 8; // probes at once
};

// Sums the preset's estimates of the selected entries, probing (at most `width` at a time) the ones
// without cached JSON. Blocks until every probe has finished: run it off the main thread. `progress`
// gets (completed, requested) after the cached entries and after each probe, from this thread. Each
// probe's handle joins `probes`, so closing the group stops them.
PlaylistSizeSummary runPlaylistSizeScan(const PlaylistSizeScanInput &input,
                                        const std::shared_ptr<VideoProbeGroup> &probes,
                                        const std::function<void(int, int)> &progress);

// The heights above 0 and below `bound`, with their counts.
QMap<int, int> filterKeysInRange(const QMap<int, int> &counts, qint64 bound);
