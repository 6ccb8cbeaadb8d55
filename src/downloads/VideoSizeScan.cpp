/*
 * Adds up size estimates for the selected playlist entries, first from cached JSON and then from
 * probes on worker threads. A worker runs one probe and puts its JSON into a locked queue; the
 * calling thread alone changes the summary, reports progress and starts the next worker. The
 * workers use this function's locals by reference, so they are all joined before it returns.
 */
#include "VideoSizeScan.h"

#include "FormatSizeEstimate.h"
#include "MetadataProbe.h"
#include "VideoProbeGroup.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// An entry without an estimate changes nothing here, so scannedCount can end below completedCount.
// One approximate entry makes the whole sum approximate.
void account(PlaylistSizeSummary &summary, const QByteArray &json, const QString &preset)
{
    const std::optional<VideoFormatEstimate> estimate = estimateFormatSize(json, preset);
    if (!estimate)
        return;
    summary.bytes += estimate->bytes;
    summary.scannedCount += 1;
    summary.approximate = summary.approximate || estimate->approximate;
    if (estimate->resolution >= 1)
        summary.resolutionCounts[estimate->resolution] += 1;
}

} // namespace

PlaylistSizeSummary runPlaylistSizeScan(const PlaylistSizeScanInput &input,
                                        const std::shared_ptr<VideoProbeGroup> &probes,
                                        const std::function<void(int, int)> &progress)
{
    QList<int> missing;
    for (const int index : input.selected)
        if (!input.cached.contains(index))
            missing.append(index);

    PlaylistSizeSummary summary;
    // The whole cache is carried over, unselected entries included, but only selected ones enter
    // the sum. With 10 selected and 4 of them cached, the count starts at 4 of 10.
    summary.infoByIndex = input.cached;
    summary.requestedCount = int(input.selected.size());
    summary.completedCount = int(input.selected.size() - missing.size());
    for (const int index : input.selected)
        if (const auto cached = input.cached.constFind(index); cached != input.cached.constEnd())
            account(summary, *cached, input.preset);
    if (progress)
        progress(summary.completedCount, summary.requestedCount);

    struct Finished {
        int index;
        std::optional<QByteArray> json;
    };
    std::mutex lock;
    std::condition_variable done;
    std::deque<Finished> finished;
    std::vector<std::thread> children;

    const auto startChild = [&](int index) {
        children.emplace_back([&, index] {
            // The handle joins the group before the probe starts, so with a group that is already
            // closed the probe begins with a cancelled handle.
            const auto handle = std::make_shared<VideoDownloadCancellation>();
            if (probes)
                probes->add(handle);
            const ProbeResult result = input.session.withArguments(
                input.link,
                [&](const QStringList &arguments) {
                    return probeWithFallbacks(input.enginePath, input.link, index, false, handle, arguments,
                                              std::nullopt);
                },
                [](const QString &) { return ProbeResult{}; });
            {
                std::lock_guard held(lock);
                // A result is queued even when the probe gave no JSON: the caller waits for one
                // per missing entry and would otherwise block forever.
                finished.push_back({index, result.json});
            }
            done.notify_one();
        });
    };

    qsizetype next = 0;
    // A width of 0 or less becomes 1; with no worker started, the wait below would never end.
    const qsizetype width = std::max(1, input.width);
    for (; next < missing.size() && next < width; ++next)
        startChild(missing[next]);
    // Each result taken makes room for one more worker. With 10 missing and a width of 8, the
    // first two results start the last two probes.
    for (qsizetype remaining = missing.size(); remaining > 0; --remaining) {
        Finished one;
        {
            std::unique_lock held(lock);
            done.wait(held, [&] { return !finished.empty(); });
            one = std::move(finished.front());
            finished.pop_front();
        }
        summary.completedCount += 1;
        if (one.json) {
            summary.infoByIndex.insert(one.index, *one.json);
            account(summary, *one.json, input.preset);
        }
        if (progress)
            progress(summary.completedCount, summary.requestedCount);
        if (next < missing.size())
            startChild(missing[next++]);
    }
    for (std::thread &child : children)
        child.join();
    return summary;
}

QMap<int, int> filterKeysInRange(const QMap<int, int> &counts, qint64 bound)
{
    QMap<int, int> below;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.key() > 0 && it.key() < bound)
            below.insert(it.key(), it.value());
    return below;
}
