// Every line of a run through the transfer parser and the metadata decoder: nothing may crash, the
// fraction stays within 0…1, and with an estimate (or accepted stream estimates) it never goes down.
#include "FuzzLines.h"
#include "TransferMarkerLine.h"
#include "VideoOverallProgress.h"
#include "VideoTransferMetadata.h"
#include "VideoTransferTelemetry.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the transfer started: with or without an estimate, from the browser or not.
    const uint8_t setup = data[0];
    const std::optional<double> estimate = (setup & 1) ? std::optional<double>(1'000'000) : std::nullopt;
    const bool accepts = setup & 2;
    VideoOverallProgress progress(estimate, accepts);
    const bool holds = estimate || accepts;
    double shown = 0;

    forEachLine(data + 1, size - 1, [&](const QString &line) {
        if (line.startsWith(TransferMarkerLine::Metadata))
            (void)VideoTransferMetadata::decode(QStringView(line).mid(TransferMarkerLine::Metadata.size()));
        progress.ingest(line);
        const std::optional<double> fraction = progress.fraction();
        if (fraction)
            FUZZ_CHECK(*fraction >= 0 && *fraction <= 1);
        if (holds) {
            FUZZ_CHECK(fraction.value_or(0) >= shown);
            FUZZ_CHECK(progress.finished || fraction.value_or(0) <= 0.99);
            shown = fraction.value_or(0);
        }
        FUZZ_CHECK(std::isfinite(progress.receivedBytes()));
        if (const auto total = progress.totalBytes())
            FUZZ_CHECK(std::isfinite(*total));
        (void)progress.percentText();
        const VideoTransferTelemetry telemetry{progress.receivedBytes(), progress.totalBytes(), progress.speed,
                                               progress.isApproximate()};
        (void)telemetry.progressText();
    });
    return 0;
}
