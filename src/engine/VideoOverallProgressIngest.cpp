// Turning output lines into progress: the plan, progress, fragment-counter and post-processing lines.
#include "JsonValues.h"
#include "TransferMarkerLine.h"
#include "VideoOverallProgress.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Ingested = VideoOverallProgress::Ingested;

const QLatin1String kDirect("direct");

// yt-dlp 2023.03.04 prints nothing of its own while --print is in use; newer versions may still print
// these when post-processing begins.
constexpr QLatin1String kPostProcessingTags[] = {
    QLatin1String("[Merger]"), QLatin1String("[ExtractAudio]"), QLatin1String("[EmbedSubtitle]"),
    QLatin1String("[VideoRemuxer]")};

// Matches names ending like "a.mp4.part-Frag12", "a.mp4-Frag12" or "a.mp4-Frag12.part". An empty
// name does not match.
bool isFragmentFile(const QString &filename)
{
    static const QRegularExpression pattern(QStringLiteral("(?:\\.part)?-Frag[0-9]+(?:\\.part)?$"));
    return pattern.match(filename).hasMatch();
}

// "NA" fails the conversion and so becomes an unknown size, as do zero, negative and over-large
// values.
std::optional<double> plainSize(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0 || value > JsonValues::MaxCount)
        return std::nullopt;
    return value;
}

} // namespace

// Picks a handler by the line's prefix. The fraction is read before the handler runs, because a
// handler may replace the streams it was computed from.
VideoOverallProgress::Ingested VideoOverallProgress::ingest(QStringView line)
{
    // Whatever the line does, what was shown before it stays the floor of what is shown after it.
    const double shownBefore = fraction().value_or(0);
    Ingested result = Ingested::nothing;
    if (line.startsWith(TransferMarkerLine::Plan))
        result = ingestPlan(line.mid(TransferMarkerLine::Plan.size()));
    else if (line.startsWith(TransferMarkerLine::Progress))
        result = ingestProgress(line.mid(TransferMarkerLine::Progress.size()));
    else {
        if (line.startsWith(QLatin1String("[download]")))
            result = ingestFragmentCounter(line);
        if (result == Ingested::nothing) {
            for (QLatin1String tag : kPostProcessingTags) {
                if (line.startsWith(tag)) {
                    result = beginPostProcessing();
                    break;
                }
            }
        }
    }
    // If 0.40 was shown and a new plan starts its streams at zero bytes, the mark is lifted to
    // 0.40 here. It does nothing when no high-water mark is kept.
    raiseHighWater(shownBefore);
    return result;
}

VideoOverallProgress::Ingested VideoOverallProgress::ingestPlan(QStringView text)
{
    // The JSON comes last, so any '|' inside it stays in that field.
    const auto fields = splitMarkerFields<3>(text);
    if (!fields)
        return Ingested::nothing;
    const auto &[id, format, size, requested] = *fields;

    QMap<QString, Stream> planned;
    const auto document = JsonValues::parse(requested);
    if (document && document->isArray()) {
        const QJsonArray array = document->array();
        // A single element that is not an object discards the whole list, whereas an object
        // without a textual format_id is merely skipped below.
        if (std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); })) {
            for (const QJsonValue &element : array) {
                const QJsonObject object = element.toObject();
                const QJsonValue formatID = object.value(QLatin1String("format_id"));
                if (!formatID.isString())
                    continue;
                Stream stream;
                stream.total = JsonValues::positive(object.value(QLatin1String("filesize")));
                // The exact size is preferred. An approximate one is used only when accepted, and
                // is flagged so that a later estimate may replace it.
                if (!stream.total && acceptsStreamEstimates) {
                    stream.total = JsonValues::positive(object.value(QLatin1String("filesize_approx")));
                    stream.approximate = stream.total.has_value();
                }
                planned.insert(formatID.toString(), stream);
            }
        }
    }
    // Without a usable list the download is tracked as one stream, under the whole format id and
    // with the size field as its total.
    if (planned.isEmpty()) {
        Stream stream;
        stream.total = plainSize(size);
        planned.insert(format.toString(), stream);
    }
    // State changes only from here on, once the line has been split. `highWater` and
    // `fragmentFraction` are left alone, so a repeated plan does not lower the shown figure.
    mediaID = id.toString();
    combinedFormat = format.toString();
    streams = std::move(planned);
    finished = false;
    speed.reset();
    return Ingested::plan;
}

VideoOverallProgress::Ingested VideoOverallProgress::ingestProgress(QStringView text)
{
    const auto fields = splitMarkerFields<2>(text);
    if (!fields)
        return Ingested::nothing;
    const auto &[id, format, json] = *fields;
    const auto record = JsonValues::parseObject(json);
    if (!record)
        return Ingested::nothing;
    // Dropped so that the byte counts of a single fragment file are not taken for those of the
    // stream.
    if (isFragmentFile(record->value(QLatin1String("filename")).toString()))
        return Ingested::nothing;
    const QString status = record->value(QLatin1String("status")).toString();
    const bool isFinished = status == QLatin1String("finished");
    if (!isFinished && status != QLatin1String("downloading"))
        return Ingested::nothing;

    // A direct transfer may come without a plan, so its first usable record registers the one
    // stream it needs. Later records find `mediaID` set and skip this.
    if (id == kDirect && format == kDirect && !mediaID) {
        mediaID = QString(kDirect);
        streams.insert(QString(kDirect), Stream{});
    }
    // Records of another media id, or after the transfer has finished, change nothing.
    if (!mediaID || id != *mediaID || finished)
        return Ingested::nothing;

    const QString formatID = format.toString();
    // A clip or a pre-merged download reports the whole format id instead of the planned streams.
    if (!streams.contains(formatID) && combinedFormat == formatID && receivedBytes() == 0) {
        // The planned total has to be read before the streams are replaced: planned streams of 80
        // and 20 bytes become one of 100. This happens only while no bytes have been counted, so
        // no progress is lost.
        Stream combined;
        combined.total = totalBytes();
        streams = {{formatID, combined}};
    }
    const auto found = streams.find(formatID);
    // A finished stream takes no further records, so a late one cannot reopen it.
    if (found == streams.end() || found->finished)
        return Ingested::nothing;
    Stream stream = *found;

    const auto reportedTotal = JsonValues::positive(record->value(QLatin1String("total_bytes")));
    const auto downloaded = JsonValues::nonNegative(record->value(QLatin1String("downloaded_bytes")));
    if (!isFinished) {
        if (!downloaded || *downloaded < stream.received)
            return Ingested::nothing; // byte counts never go backwards; a restarted stream is not shown
        const double d = *downloaded;
        // A total reported by yt-dlp replaces the planned one. If more bytes than that have
        // already arrived, as with 120 of 100, it cannot be right and the stream's total becomes
        // unknown.
        if (reportedTotal) {
            stream.total = d > *reportedTotal ? std::nullopt : reportedTotal;
            stream.approximate = false;
        } else if (const auto estimate = JsonValues::positive(record->value(QLatin1String("total_bytes_estimate")));
                   acceptsStreamEstimates && (!stream.total || stream.approximate) && estimate) {
            // An estimate only fills a gap or replaces an earlier estimate, never an exact total,
            // and it too is dropped once outgrown.
            stream.total = d > *estimate ? std::nullopt : estimate;
            stream.approximate = true;
        } else if (stream.total && d > *stream.total) {
            // The record brought no usable total and the known one has been exceeded, so it no
            // longer holds.
            stream.total.reset();
        }
        const auto count = JsonValues::positive(record->value(QLatin1String("fragment_count")));
        const auto index = JsonValues::nonNegative(record->value(QLatin1String("fragment_index")));
        // An index beyond its count is ignored, and a lower index than before does not take the
        // counter back.
        if (count && index && *index <= *count) {
            stream.fragments = std::max(stream.fragments, *index);
            stream.fragmentCount = count;
        }
        stream.received = d;
        stream.finished = false;
        *found = stream;
        // A record without a positive speed clears the old value instead of leaving it on show.
        speed = JsonValues::positive(record->value(QLatin1String("speed")));
        return Ingested::progress;
    }

    // The final size is the downloaded count, else the reported total, else the last count seen. A
    // stream planned at 100 bytes that finishes with 96 gets 96 for both total and received, so it
    // reads as complete.
    const double received = downloaded ? *downloaded : reportedTotal ? *reportedTotal : stream.received;
    if (received > 0)
        stream.total = received;
    stream.received = received;
    stream.approximate = false;
    // Fills the fragment counter too, so that a fraction based on fragments also sees this stream
    // as complete.
    if (stream.fragmentCount)
        stream.fragments = *stream.fragmentCount;
    stream.finished = true;
    *found = stream;
    speed.reset();
    // While another planned stream is still open, as with audio after video, this is ordinary
    // progress.
    if (!std::all_of(streams.begin(), streams.end(), [](const Stream &s) { return s.finished; }))
        return Ingested::progress;
    // The last stream of the plan is down: what follows is the merge, conversion or move, which yt-dlp
    // 2023.03.04 does not announce while --print is in use.
    return beginPostProcessing();
}

VideoOverallProgress::Ingested VideoOverallProgress::ingestFragmentCounter(QStringView line)
{
    // The counter line does not name its stream, so it is used only when there is exactly one, and
    // only next to an estimate.
    if (!estimatedBytes || streams.size() != 1)
        return Ingested::nothing;
    static const QRegularExpression pattern(QStringLiteral("frag ([0-9]+)/([0-9]+)"));
    const auto captures = firstRegexMatch<2>(pattern, line);
    if (!captures)
        return Ingested::nothing;
    bool okN = false, okM = false;
    const double n = (*captures)[0].toDouble(&okN);
    const double m = (*captures)[1].toDouble(&okM);
    // A zero count would divide by zero, and an index above the count would go past the end.
    if (!okN || !okM || !std::isfinite(n) || !std::isfinite(m) || m <= 0 || n > m)
        return Ingested::nothing;
    // Scaled so that the last fragment stops at 0.99: "frag 5/10" gives 0.5 * 0.99 = 0.495. A
    // lower counter later on has no effect.
    fragmentFraction = std::max(fragmentFraction, n / m * 0.99);
    return Ingested::progress;
}

VideoOverallProgress::Ingested VideoOverallProgress::beginPostProcessing()
{
    // With a high-water mark `finished` is left as it is, so 100% is not shown yet. Without one
    // the transfer counts as done here, and later progress records are ignored until a new plan
    // resets the flag.
    if (holdsHighWater())
        highWater = 0.99; // hold at 99% while the file is merged or converted
    else
        finished = true;
    speed.reset();
    return Ingested::postProcessing;
}
