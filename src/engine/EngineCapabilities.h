#pragma once

#include <QString>

#include <memory>

class VideoDownloadCancellation;

// What the installed yt-dlp accepts beyond what every supported version does. Debian's 2023.03.04 stops
// with exit 2 on either option, so the command line only carries them when the engine lists them.
struct EngineCapabilities {
    bool progressDelta = false; // --progress-delta SECONDS
    bool noQuiet = false;       // --no-quiet

    bool operator==(const EngineCapabilities &) const = default;
};

// Reads the options out of the engine's --help text.
EngineCapabilities parseEngineHelp(const QString &helpText);

// The capabilities of the engine at `enginePath`, found from its --help once per path and remembered
// for the life of the process. An engine that cannot be asked (no start, non-zero exit, no answer within
// 20 s, or the run cancelled meanwhile) counts as having neither option, and is asked again next time.
// The --help run is attached to `cancellation`, so a cancel stops it at once.
EngineCapabilities engineCapabilities(const QString &enginePath,
                                      const std::shared_ptr<VideoDownloadCancellation> &cancellation);
