#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>

// The progress of one transfer: one yt-dlp run (possibly several streams merged afterwards) or one
// direct download. Built so that what is shown never moves backwards while yt-dlp switches streams,
// restarts one, reports fragments instead of sizes or post-processes: with an estimate (or accepted
// stream estimates) a high-water mark holds the shown fraction, which stays at most 0.99 until the
// transfer is known to be finished.
struct VideoOverallProgress {
    struct Stream {
        double received = 0;
        std::optional<double> total;
        bool approximate = false; // total came from a size estimate
        double fragments = 0;     // highest fragment index seen
        std::optional<double> fragmentCount;
        bool finished = false;

        bool operator==(const Stream &) const = default;
    };

    // What one output line meant for this transfer.
    enum class Ingested { nothing, plan, progress, postProcessing };

    std::optional<double> estimatedBytes; // of the whole transfer; only finite and > 0
    double highWater = 0;                 // highest fraction shown so far, at most 0.99
    double fragmentFraction = 0;          // from "[download] … frag N/M" lines
    bool acceptsStreamEstimates = false;  // approximate sizes from yt-dlp may serve as stream totals
    std::optional<QString> mediaID;       // yt-dlp's id from the plan, or "direct"
    std::optional<QString> combinedFormat;
    QMap<QString, Stream> streams;        // by format id
    bool finished = false;
    std::optional<double> speed;          // bytes per second, last reported

    VideoOverallProgress() = default;
    VideoOverallProgress(std::optional<double> estimatedBytes, bool acceptsStreamEstimates);

    double receivedBytes() const;
    // Sum of the stream totals when every stream has one, else the estimate.
    std::optional<double> totalBytes() const;
    bool isApproximate() const;
    std::optional<double> streamFraction() const;
    // 0…1; none while bytes arrive with no known total.
    std::optional<double> fraction() const;
    void raiseHighWater(double fraction);
    // "12.34%", "0%", "99.00%", "100%", or none when the fraction is unknown.
    std::optional<QString> percentText() const;

    // Feeds one output line of the run. Never fails: a line it cannot use changes nothing.
    Ingested ingest(QStringView line);

    bool operator==(const VideoOverallProgress &) const = default;

private:
    bool holdsHighWater() const { return estimatedBytes || acceptsStreamEstimates; }
    Ingested ingestPlan(QStringView fields);
    Ingested ingestProgress(QStringView fields);
    Ingested ingestFragmentCounter(QStringView line);
    Ingested beginPostProcessing();
};
