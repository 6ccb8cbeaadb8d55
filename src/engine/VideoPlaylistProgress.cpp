#include "VideoPlaylistProgress.h"

#include "JsonValues.h"
#include "TransferMarkerLine.h"
#include "VideoTransferMetadata.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

bool isUnfinished(const VideoPlaylistTrack &track)
{
    return track.status == VideoPlaylistStatus::remaining || track.status == VideoPlaylistStatus::downloading;
}

std::optional<int> integerIndex(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QString rawValue(VideoPlaylistStatus status)
{
    switch (status) {
    case VideoPlaylistStatus::remaining: return QStringLiteral("Remaining");
    case VideoPlaylistStatus::downloading: return QStringLiteral("Downloading");
    case VideoPlaylistStatus::completed: return QStringLiteral("Completed");
    case VideoPlaylistStatus::failed: return QStringLiteral("Failed");
    }
    return {};
}

std::optional<VideoPlaylistStatus> playlistStatusFromRaw(QStringView raw)
{
    for (auto status : {VideoPlaylistStatus::remaining, VideoPlaylistStatus::downloading,
                        VideoPlaylistStatus::completed, VideoPlaylistStatus::failed})
        if (raw == rawValue(status))
            return status;
    return std::nullopt;
}

QString rawValue(VideoPlaylistFilter filter)
{
    switch (filter) {
    case VideoPlaylistFilter::all: return QStringLiteral("All");
    case VideoPlaylistFilter::remaining: return QStringLiteral("Remaining");
    case VideoPlaylistFilter::completed: return QStringLiteral("Completed");
    case VideoPlaylistFilter::failed: return QStringLiteral("Failed");
    }
    return {};
}

std::optional<VideoPlaylistFilter> playlistFilterFromRaw(QStringView raw)
{
    for (auto filter : {VideoPlaylistFilter::all, VideoPlaylistFilter::remaining, VideoPlaylistFilter::completed,
                        VideoPlaylistFilter::failed})
        if (raw == rawValue(filter))
            return filter;
    return std::nullopt;
}

VideoPlaylistTrack VideoPlaylistTrack::placeholder(int index)
{
    VideoPlaylistTrack track;
    track.index = index;
    track.title = QStringLiteral("Video #%1").arg(index);
    return track;
}

VideoTransferTelemetry VideoPlaylistTrack::telemetry(double now) const
{
    if (status == VideoPlaylistStatus::completed)
        return {double(bytes), double(bytes), std::nullopt, false};
    VideoTransferTelemetry result;
    result.downloaded = progress.receivedBytes();
    const std::optional<double> progressTotal = progress.totalBytes();
    result.total = progressTotal ? progressTotal : estimatedBytes;
    if (status == VideoPlaylistStatus::downloading && rate.isFresh(now)) {
        result.speed = rate.rate(now);
        if (!result.speed)
            result.speed = progress.speed;
    }
    result.approximate = !progressTotal;
    return result;
}

VideoPlaylistTrack *VideoPlaylistProgress::track(int index)
{
    const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const auto &t) { return t.index == index; });
    return found == tracks.end() ? nullptr : &*found;
}

void VideoPlaylistProgress::advance(int index)
{
    if (current && *current != index) {
        if (VideoPlaylistTrack *previous = track(*current);
            previous && previous->status == VideoPlaylistStatus::downloading) {
            previous->status = VideoPlaylistStatus::failed;
            previous->error = SkippedError;
        }
    }
    VideoPlaylistTrack *target = track(index);
    if (!target) {
        tracks.append(VideoPlaylistTrack::placeholder(index));
        target = &tracks.last();
    }
    current = index;
    if (target->status != VideoPlaylistStatus::completed)
        target->status = VideoPlaylistStatus::downloading;
}

void VideoPlaylistProgress::failUnfinishedTracks(const QString &error)
{
    for (VideoPlaylistTrack &t : tracks) {
        if (isUnfinished(t)) {
            t.status = VideoPlaylistStatus::failed;
            t.error = error;
        }
    }
}

void VideoPlaylistProgress::ingestPosition(QStringView line)
{
    static const QRegularExpression pattern(QStringLiteral("Downloading item ([0-9]+) of ([0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return;
    QList<qint64> numbers;
    for (QStringView word : match.capturedView(0).split(u' ')) {
        bool ok = false;
        const qint64 number = word.toLongLong(&ok);
        if (ok && !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
            numbers.append(number);
    }
    if (numbers.size() != 2)
        return;
    const qint64 n = numbers[0], m = numbers[1];
    if (tracks.isEmpty()) {
        const qint64 count = std::min<qint64>(std::max<qint64>(m, 1), MaxPlaceholders);
        tracks.reserve(count);
        for (int i = 1; i <= count; ++i)
            tracks.append(VideoPlaylistTrack::placeholder(i));
    }
    QList<int> order = selectedOrder;
    if (order.isEmpty()) {
        for (const VideoPlaylistTrack &t : std::as_const(tracks))
            order.append(t.index);
    }
    if (n >= 1 && n <= order.size())
        advance(order[n - 1]);
}

void VideoPlaylistProgress::ingestItem(QStringView json)
{
    const auto object = JsonValues::parseObject(json);
    if (!object)
        return;
    const int index = integerIndex(object->value(QLatin1String("playlist_index"))).value_or(current.value_or(1));
    advance(index);
    VideoPlaylistTrack *t = track(index);
    if (const QJsonValue title = object->value(QLatin1String("title")); title.isString())
        t->title = title.toString();
    if (const QJsonValue thumbnail = object->value(QLatin1String("thumbnail")); thumbnail.isString())
        t->thumbnail = linkFromText(thumbnail.toString()).value_or(QUrl());
    if (const QJsonValue duration = object->value(QLatin1String("duration")); duration.isDouble())
        t->duration = duration.toDouble();
    if (const QJsonValue page = object->value(QLatin1String("webpage_url")); page.isString())
        t->source = withoutSmuggledData(page.toString());
}

std::optional<VideoPlaylistTrack> VideoPlaylistProgress::ingest(QStringView line, double now)
{
    ingestPosition(line);
    if (line.startsWith(TransferMarkerLine::Item))
        ingestItem(line.mid(TransferMarkerLine::Item.size()));
    if (!current)
        return std::nullopt;
    VideoPlaylistTrack *t = track(*current);
    if (!t)
        return std::nullopt;

    if (line.startsWith(TransferMarkerLine::Plan) && !t->progress.estimatedBytes && t->estimatedBytes)
        t->progress = VideoOverallProgress(t->estimatedBytes, false);
    if (line.startsWith(TransferMarkerLine::Committed)) {
        if (t->status == VideoPlaylistStatus::completed)
            return std::nullopt;
        t->file = line.mid(TransferMarkerLine::Committed.size()).toString();
        const QFileInfo info(t->file);
        t->bytes = info.isFile() ? info.size() : 0;
        t->status = VideoPlaylistStatus::completed;
        t->progress.finished = true;
        t->progress.speed.reset();
        return *t;
    }
    if (line.contains(QLatin1String("ERROR:"))) {
        if (t->status != VideoPlaylistStatus::completed) {
            t->status = VideoPlaylistStatus::failed;
            t->error = line.toString();
        }
    } else if (t->status == VideoPlaylistStatus::downloading) {
        t->progress.ingest(line);
    }
    t->rate.add(t->progress.receivedBytes(), now);
    return std::nullopt;
}

QList<VideoPlaylistTrack> completedPlaylistTracks(const QList<VideoPlaylistTrack> &tracks)
{
    return filterPlaylistTracks(tracks, VideoPlaylistFilter::completed);
}

QList<VideoPlaylistTrack> remainingPlaylistTracks(const QList<VideoPlaylistTrack> &tracks)
{
    return filterPlaylistTracks(tracks, VideoPlaylistFilter::remaining);
}

QList<VideoPlaylistTrack> filterPlaylistTracks(const QList<VideoPlaylistTrack> &tracks, VideoPlaylistFilter filter)
{
    QList<VideoPlaylistTrack> result;
    for (const VideoPlaylistTrack &t : tracks) {
        const bool keep = filter == VideoPlaylistFilter::all
            || (filter == VideoPlaylistFilter::remaining && isUnfinished(t))
            || (filter == VideoPlaylistFilter::completed && t.status == VideoPlaylistStatus::completed)
            || (filter == VideoPlaylistFilter::failed && t.status == VideoPlaylistStatus::failed);
        if (keep)
            result.append(t);
    }
    return result;
}

double playlistFraction(const QList<VideoPlaylistTrack> &tracks)
{
    if (tracks.isEmpty())
        return 0;
    double sum = 0;
    for (const VideoPlaylistTrack &t : tracks) {
        if (t.status == VideoPlaylistStatus::completed)
            sum += 1;
        else if (t.status == VideoPlaylistStatus::downloading)
            sum += t.progress.fraction().value_or(0);
    }
    return sum / tracks.size();
}

QString playlistSummaryText(const QList<VideoPlaylistTrack> &tracks)
{
    const auto completed = std::count_if(tracks.begin(), tracks.end(),
                                         [](const auto &t) { return t.status == VideoPlaylistStatus::completed; });
    const auto remaining = std::count_if(tracks.begin(), tracks.end(), isUnfinished);
    return QStringLiteral("Completed %1 of %2 \u00B7 %3 Remaining").arg(completed).arg(tracks.size()).arg(remaining);
}

VideoTransferTelemetry playlistTelemetry(const VideoPlaylistProgress &playlist, bool paused, bool running,
                                         const VideoRateMeter &playlistRate, double now)
{
    VideoTransferTelemetry result;
    result.approximate = true;
    double left = 0;
    bool everyTotalKnown = true;
    double trackSpeeds = 0;
    for (const VideoPlaylistTrack &t : playlist.tracks) {
        const VideoTransferTelemetry figures = t.telemetry(now);
        result.downloaded += figures.downloaded;
        if (isUnfinished(t)) {
            if (figures.total)
                left += std::max(*figures.total - figures.downloaded, 0.0);
            else
                everyTotalKnown = false;
        }
        if (t.status == VideoPlaylistStatus::downloading && figures.speed)
            trackSpeeds += *figures.speed;
    }
    if (everyTotalKnown)
        result.total = result.downloaded + left;
    if (!paused && running) {
        result.speed = playlistRate.rate(now);
        if (!result.speed && trackSpeeds > 0)
            result.speed = trackSpeeds;
    }
    return result;
}

QString withoutSmuggledData(const QString &link)
{
    const qsizetype at = link.indexOf(QLatin1String("#__youtubedl_smuggle="));
    return at < 0 ? link : link.left(at);
}
