// Every line of a playlist run through the playlist parser (which feeds the current track's transfer
// parser): nothing may crash, the current track exists, placeholders stay bounded and the aggregates
// stay within range.
#include "FuzzLines.h"
#include "VideoPlaylistProgress.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes: how many tracks the list already holds, and whether a selection is set.
    VideoPlaylistProgress playlist;
    for (int i = 1; i <= data[0] % 16; ++i) {
        playlist.tracks.append(VideoPlaylistTrack::placeholder(i));
        playlist.tracks.last().estimatedBytes = (data[1] & 1) ? std::optional<double>(i * 1000.0) : std::nullopt;
    }
    if (data[1] & 2)
        playlist.selectedOrder = {3, 1, 2};

    double now = 0;
    qsizetype lines = 0;
    forEachLine(data + 2, size - 2, [&](const QString &line) {
        ++lines;
        const auto committed = playlist.ingest(line, now += 0.1);
        if (committed)
            FUZZ_CHECK(committed->status == VideoPlaylistStatus::completed);
        if (playlist.current)
            FUZZ_CHECK(playlist.track(*playlist.current) != nullptr);
        FUZZ_CHECK(playlist.tracks.size() <= 16 + VideoPlaylistProgress::MaxPlaceholders + lines);
        const double fraction = playlistFraction(playlist.tracks);
        FUZZ_CHECK(fraction >= 0 && fraction <= 1);
        const VideoTransferTelemetry figures = playlistTelemetry(playlist, false, true, VideoRateMeter(), now);
        FUZZ_CHECK(std::isfinite(figures.downloaded));
        (void)playlistSummaryText(playlist.tracks);
    });
    playlist.failUnfinishedTracks(QStringLiteral("stopped"));
    FUZZ_CHECK(remainingPlaylistTracks(playlist.tracks).isEmpty());
    return 0;
}
