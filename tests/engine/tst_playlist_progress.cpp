/*
 * Feeds lines of engine output to VideoPlaylistProgress and checks the track list it keeps.
 * Position and item lines move the current track, and plan, progress, error and committed lines
 * then act on that track, so most tests first call advance or ingest a position line. ingest takes
 * the time as an argument, which makes the rate figures exact without waiting. It returns a track
 * only when a file has just been recorded. The last tests cover the functions that turn tracks
 * into fractions, summaries, filtered lists and transfer figures.
 */
#include "VideoPlaylistProgress.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Track numbers start at 1 while the list starts at 0, so track n is tracks[n - 1] in the tests
// below.
VideoPlaylistProgress withTracks(int count)
{
    VideoPlaylistProgress playlist;
    for (int i = 1; i <= count; ++i)
        playlist.tracks.append(VideoPlaylistTrack::placeholder(i));
    return playlist;
}

QList<VideoPlaylistStatus> statuses(const VideoPlaylistProgress &playlist)
{
    QList<VideoPlaylistStatus> result;
    for (const auto &t : playlist.tracks)
        result.append(t.status);
    return result;
}

// Gives the track one stream of 100 bytes, so a fraction of 0.25 means 25 bytes received. The
// index is 1 for each track made here, and callers that need distinct numbers set them afterwards.
VideoPlaylistTrack trackWith(VideoPlaylistStatus status, double fraction = 0)
{
    VideoPlaylistTrack t = VideoPlaylistTrack::placeholder(1);
    t.status = status;
    t.progress.streams.insert("f", {});
    t.progress.streams["f"].received = fraction * 100;
    t.progress.streams["f"].total = 100;
    return t;
}

constexpr auto R = VideoPlaylistStatus::remaining;
constexpr auto D = VideoPlaylistStatus::downloading;
constexpr auto C = VideoPlaylistStatus::completed;
constexpr auto F = VideoPlaylistStatus::failed;

} // namespace

class PlaylistProgressTest : public QObject {
    Q_OBJECT
private slots:
    void rawValues();
    void positionLines();
    void positionFollowsTheSelectedOrder();
    void placeholderCount_data();
    void placeholderCount();
    void advancing();
    void itemMarkers();
    void errorLines();
    void committedLines();
    void planReseedsTheTrackEstimate();
    void everyLineAddsARateSample();
    void untrustedLines_data();
    void untrustedLines();
    void listAggregates();
    void trackTelemetry();
    void wholePlaylistTelemetry();
};

void PlaylistProgressTest::rawValues()
{
    QCOMPARE(rawValue(VideoPlaylistStatus::downloading), QStringLiteral("Downloading"));
    QCOMPARE(playlistStatusFromRaw(u"Failed"), VideoPlaylistStatus::failed);
    // The stored text is matched with its exact case, and unknown text gives no value rather than
    // a default.
    QVERIFY(!playlistStatusFromRaw(u"failed"));
    QCOMPARE(rawValue(VideoPlaylistFilter::all), QStringLiteral("All"));
    QCOMPARE(playlistFilterFromRaw(u"Remaining"), VideoPlaylistFilter::remaining);
    // A status name is not necessarily a filter name: there is no filter for downloading tracks,
    // which count as remaining.
    QVERIFY(!playlistFilterFromRaw(u"Downloading"));
}

void PlaylistProgressTest::positionLines()
{
    VideoPlaylistProgress playlist;
    // The total in the line creates the ten placeholders. Nothing has been saved yet, so no track
    // is returned.
    QVERIFY(!playlist.ingest(u"[download] Downloading item 3 of 10", 1));
    QCOMPARE(playlist.tracks.size(), 10);
    QCOMPARE(playlist.tracks.first().title, QStringLiteral("Video #1"));
    QCOMPARE(playlist.tracks.last().title, QStringLiteral("Video #10"));
    QCOMPARE(playlist.current, 3);
    // Starting at item 3 leaves items 1 and 2 as remaining. They were not begun, so they are not
    // marked failed.
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({R, R, D, R, R, R, R, R, R, R}));
    // Found anywhere in the line, and later counts do not make more placeholders.
    playlist.ingest(u"WARNING: x [download] Downloading item 4 of 99", 2);
    QCOMPARE(playlist.tracks.size(), 10);
    QCOMPARE(playlist.current, 4);
    // Moving from 3 to 4 while 3 was still downloading marks it failed with the skipped text.
    QCOMPARE(playlist.tracks[2].status, F);
    QCOMPARE(playlist.tracks[2].error, VideoPlaylistProgress::SkippedError);
}

void PlaylistProgressTest::positionFollowsTheSelectedOrder()
{
    VideoPlaylistProgress playlist = withTracks(10);
    // The engine counts within the selection, so its item 2 of 3 is the second entry here,
    // playlist number 7.
    playlist.selectedOrder = {4, 7, 9};
    playlist.ingest(u"[download] Downloading item 2 of 3", 1);
    QCOMPARE(playlist.current, 7);
    const VideoPlaylistProgress before = playlist;
    // The selection has three entries, so positions 4 and 0 have no track behind them and must
    // change nothing.
    playlist.ingest(u"[download] Downloading item 4 of 3", 1); // same time: no rate sample either
    QCOMPARE(playlist, before);
    playlist.ingest(u"[download] Downloading item 0 of 3", 1);
    QCOMPARE(playlist, before);
}

void PlaylistProgressTest::placeholderCount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::optional<int>>("current");
    // The number of placeholders is capped at 2000, so a line from outside cannot make the list
    // grow without limit.
    QTest::newRow("5000 items") << "[download] Downloading item 1 of 5000" << 2000 << std::optional<int>(1);
    // A count of 0 still gives one placeholder, so item 1 has a track to point to.
    QTest::newRow("count 0") << "[download] Downloading item 1 of 0" << 1 << std::optional<int>(1);
    // Item 2500 lies past the 2000 placeholders. The list is made, but no current track is set.
    QTest::newRow("item beyond the placeholders") << "[download] Downloading item 2500 of 5000" << 2000
                                                  << std::optional<int>();
    // A number that does not fit makes the whole line count for nothing: neither placeholders nor
    // a current track.
    QTest::newRow("count beyond 64 bits") << "[download] Downloading item 1 of 99999999999999999999999" << 0
                                          << std::optional<int>();
}

void PlaylistProgressTest::placeholderCount()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(std::optional<int>, current);
    VideoPlaylistProgress playlist;
    playlist.ingest(line, 1);
    QCOMPARE(playlist.tracks.size(), count);
    QCOMPARE(playlist.current, current);
}

void PlaylistProgressTest::advancing()
{
    VideoPlaylistProgress playlist = withTracks(3);
    // Track 2 becomes current and is then left without a saved file, so it fails. Track 1 was not
    // started and stays remaining.
    playlist.advance(2);
    playlist.advance(3);
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({R, F, D}));
    QCOMPARE(playlist.tracks[1].error, QStringLiteral("The extractor skipped this item before producing a saved file."));
    playlist.tracks[2].status = C;
    // Track 3 was completed by hand just above, so leaving it does not turn it into a failure.
    playlist.advance(1);
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({D, F, C}));
    playlist.advance(2); // a failed track is fetched again
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({F, D, C}));
    playlist.advance(3); // a completed one stays completed
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({F, F, C}));
    playlist.advance(3);
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({F, F, C}));

    // Nothing is unfinished at this point, so this first call changes no status. advance(1) then
    // puts track 1 back to downloading, and the second call fails it with the given text.
    playlist.failUnfinishedTracks("Stopped");
    playlist.advance(1);
    playlist.failUnfinishedTracks("Stopped");
    QCOMPARE(statuses(playlist), QList<VideoPlaylistStatus>({F, F, C}));
    QCOMPARE(playlist.tracks[0].error, QStringLiteral("Stopped"));
    QCOMPARE(playlist.tracks[1].error, VideoPlaylistProgress::SkippedError); // already failed: left alone
}

void PlaylistProgressTest::itemMarkers()
{
    VideoPlaylistProgress playlist = withTracks(10);
    playlist.tracks[9].thumbnail = QUrl("https://old.example/t.jpg");
    // Number 12 is not among the ten tracks, so a single track is added for it and number 11 stays
    // absent. From here on a track's index can differ from its place in the list. The fragment
    // that yt-dlp appends to the page link is cut off in source.
    playlist.ingest(uR"(ZELTRA_ITEM:{"playlist_index": 12, "title": "Twelve", "thumbnail": "https://i.example/12.jpg", "duration": 61.5, "webpage_url": "https://v.example/12#__youtubedl_smuggle=%7B%7D"})", 1);
    QCOMPARE(playlist.tracks.size(), 11);
    QCOMPARE(playlist.current, 12);
    const VideoPlaylistTrack &twelve = playlist.tracks.last();
    QCOMPARE(twelve.index, 12);
    QCOMPARE(twelve.title, QStringLiteral("Twelve"));
    QCOMPARE(twelve.thumbnail, QUrl("https://i.example/12.jpg"));
    QCOMPARE(twelve.duration.value_or(-1), 61.5);
    QCOMPARE(twelve.source, QStringLiteral("https://v.example/12"));
    QCOMPARE(twelve.status, D);

    // No usable index: the current track. A thumbnail that is not a link clears the old one.
    playlist.advance(10);
    playlist.ingest(uR"(ZELTRA_ITEM:{"playlist_index": 2.5, "title": 7, "thumbnail": "not a link"})", 2);
    QCOMPARE(playlist.current, 10);
    // A title that is not text is ignored, so the placeholder title stays.
    QCOMPARE(playlist.tracks[9].title, QStringLiteral("Video #10"));
    QVERIFY(playlist.tracks[9].thumbnail.isEmpty());

    VideoPlaylistProgress fresh;
    // With no index and no current track, the marker is taken to mean track 1, which is created
    // for it.
    fresh.ingest(uR"(ZELTRA_ITEM:{"title": "First"})", 1);
    QCOMPARE(fresh.current, 1);
    QCOMPARE(fresh.tracks.size(), 1);
    QCOMPARE(fresh.tracks[0].title, QStringLiteral("First"));
}

void PlaylistProgressTest::errorLines()
{
    VideoPlaylistProgress playlist = withTracks(6);
    playlist.advance(5);
    const QString error = "ERROR: [generic] unable to download video data: HTTP Error 404";
    QVERIFY(!playlist.ingest(error, 1));
    QCOMPARE(playlist.tracks[4].status, F);
    // The error line is stored whole, prefix included, on the track that was current when it
    // arrived.
    QCOMPARE(playlist.tracks[4].error, error);

    playlist.advance(4);
    // An error that arrives after the file was saved must neither undo the completion nor leave an
    // error text on the track.
    playlist.tracks[3].status = C;
    playlist.ingest(error, 2);
    QCOMPARE(playlist.tracks[3].status, C);
    QVERIFY(!playlist.tracks[3].error);
}

void PlaylistProgressTest::committedLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("First clip.mp4");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // Closing flushes the data, so the size read from disk below is the full 1234 bytes.
    file.close();

    VideoPlaylistProgress playlist = withTracks(2);
    playlist.advance(1);
    playlist.ingest(u"ZELTRA_PLAN:a|f|NA|{}", 1);
    // Sets a speed of 9, so that the check further down shows the committed line clearing it.
    playlist.ingest(uR"(ZELTRA_PROGRESS:a|f|{"status": "downloading", "downloaded_bytes": 5, "speed": 9})", 2);
    const auto saved = playlist.ingest(QStringLiteral("ZELTRA_COMMITTED:") + path, 3);
    QVERIFY(saved);
    QCOMPARE(saved->index, 1);
    QCOMPARE(saved->file, path);
    QCOMPARE(saved->bytes, 1234);
    QCOMPARE(saved->status, C);
    QVERIFY(saved->progress.finished);
    QVERIFY(!saved->progress.speed);
    // The returned track equals the stored one, so a caller can use it without looking it up.
    QCOMPARE(playlist.tracks[0], *saved);
    QVERIFY(!playlist.ingest(QStringLiteral("ZELTRA_COMMITTED:") + path, 4)); // recorded once

    playlist.advance(2);
    // The path does not exist. The track still counts as completed, with a size of 0 instead of an
    // error.
    const auto missing = playlist.ingest(QStringLiteral("ZELTRA_COMMITTED:") + dir.filePath("gone.mp4"), 5);
    QVERIFY(missing);
    QCOMPARE(missing->bytes, 0);
    QCOMPARE(missing->status, C);

    VideoPlaylistProgress idle = withTracks(1);
    QVERIFY(!idle.ingest(QStringLiteral("ZELTRA_COMMITTED:") + path, 1)); // no current track
}

void PlaylistProgressTest::planReseedsTheTrackEstimate()
{
    VideoPlaylistProgress playlist = withTracks(2);
    playlist.tracks[0].estimatedBytes = 4000;
    playlist.advance(1);
    playlist.ingest(u"ZELTRA_PLAN:a|f|NA|{}", 1);
    // The plan line sets up the track's progress with the earlier estimate of 4000 carried over,
    // and stream estimates may no longer replace it.
    QCOMPARE(playlist.tracks[0].progress.estimatedBytes.value_or(-1), 4000.0);
    QVERIFY(!playlist.tracks[0].progress.acceptsStreamEstimates);
    QCOMPARE(playlist.tracks[0].progress.mediaID, QStringLiteral("a"));
    playlist.ingest(uR"(ZELTRA_PROGRESS:a|f|{"status": "downloading", "downloaded_bytes": 1000})", 2);
    // 1000 bytes received against the estimate of 4000 gives 0.25.
    QCOMPARE(*playlist.tracks[0].progress.fraction(), 0.25);

    playlist.advance(2); // no estimate: the progress is not replaced
    playlist.ingest(u"ZELTRA_PLAN:b|g|NA|{}", 3);
    QVERIFY(!playlist.tracks[1].progress.estimatedBytes);
}

void PlaylistProgressTest::everyLineAddsARateSample()
{
    VideoPlaylistProgress playlist = withTracks(1);
    playlist.advance(1);
    // Samples are kept for the times 10, 11, 12 and 13, with 0, 1000, 1000 and 3000 bytes. The
    // line at 12.1 updates the progress but comes too soon after 12 for a sample of its own. The
    // rate is 3000 bytes over 3 seconds, so 1000.
    playlist.ingest(u"ZELTRA_PLAN:a|f|NA|{}", 10);
    playlist.ingest(uR"(ZELTRA_PROGRESS:a|f|{"status": "downloading", "downloaded_bytes": 1000})", 11);
    playlist.ingest(u"unrelated", 12);
    playlist.ingest(uR"(ZELTRA_PROGRESS:a|f|{"status": "downloading", "downloaded_bytes": 3000})", 12.1); // too soon
    playlist.ingest(u"unrelated", 13);
    QCOMPARE(playlist.tracks[0].rate.samples.size(), 4);
    QCOMPARE(playlist.tracks[0].rate.rate(13).value_or(-1), 1000.0);
}

void PlaylistProgressTest::untrustedLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("item: bad JSON") << "ZELTRA_ITEM:{\"playlist_index\": ";
    QTest::newRow("item: array") << "ZELTRA_ITEM:[1]";
    QTest::newRow("item: megabyte") << "ZELTRA_ITEM:" + QString(1024 * 1024, u'{');
    QTest::newRow("position: huge item") << "Downloading item 99999999999999999999 of 5";
    QTest::newRow("position: no numbers") << "Downloading item x of y";
    QTest::newRow("position: megabyte") << "Downloading item " + QString(1024 * 1024, u'9') + " of 3";
    // fromUtf8 puts replacement characters in place of the bad bytes. The object is also left
    // unclosed, so it does not parse.
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("ZELTRA_ITEM:{\"title\": \"\xff\xfe\"");
}

void PlaylistProgressTest::untrustedLines()
{
    QFETCH(QString, line);
    VideoPlaylistProgress playlist = withTracks(3);
    // Gives the playlist a current track, a plan and a rate sample first, so that damage to any of
    // them would show in the comparison.
    playlist.advance(2);
    playlist.ingest(u"ZELTRA_PLAN:a|f|NA|{}", 1);
    const VideoPlaylistProgress before = playlist;
    QVERIFY(!playlist.ingest(line, 1)); // same time as the last sample: the meter ignores it
    QCOMPARE(playlist, before);
}

void PlaylistProgressTest::listAggregates()
{
    const QList<VideoPlaylistTrack> tracks = {trackWith(C), trackWith(D, 0.5), trackWith(R), trackWith(R)};
    // The completed track counts as 1 although its stream has received nothing, and the
    // downloading one adds 0.5: 1.5 over 4 tracks is 0.375.
    QCOMPARE(playlistFraction(tracks), 0.375);
    QCOMPARE(playlistFraction({}), 0.0);
    // Failed and remaining tracks add nothing, whatever their streams have received.
    QCOMPARE(playlistFraction({trackWith(F, 0.9), trackWith(R, 0.9)}), 0.0);
    QCOMPARE(playlistSummaryText({}), QString::fromUtf8("Completed 0 of 0 · 0 Remaining"));

    QList<VideoPlaylistTrack> ten;
    for (auto status : {C, C, C, D, R, R, R, R, R, F})
        ten.append(trackWith(status));
    // The one downloading track and the five waiting ones make 6 remaining. The failed track is in
    // neither figure, so the two need not add up to the total of 10.
    QCOMPARE(playlistSummaryText(ten), QString::fromUtf8("Completed 3 of 10 · 6 Remaining"));
    QCOMPARE(completedPlaylistTracks(ten).size(), 3);
    QCOMPARE(remainingPlaylistTracks(ten).size(), 6);
    QCOMPARE(filterPlaylistTracks(ten, VideoPlaylistFilter::failed).size(), 1);
    QCOMPARE(filterPlaylistTracks(ten, VideoPlaylistFilter::all), ten);
    // Filtering keeps the list order, so the downloading track comes before the waiting ones.
    QCOMPARE(filterPlaylistTracks(ten, VideoPlaylistFilter::remaining).first().status, D);
}

void PlaylistProgressTest::trackTelemetry()
{
    VideoPlaylistTrack done = trackWith(C, 0.5);
    done.bytes = 777;
    // For a completed track the saved size stands for both the received and the total bytes, and
    // the 50 of 100 in its stream is ignored.
    QCOMPARE(done.telemetry(1), (VideoTransferTelemetry{777, 777, std::nullopt, false}));

    VideoPlaylistTrack running = trackWith(D, 0.25);
    running.progress.speed = 50;
    QCOMPARE(running.telemetry(100), (VideoTransferTelemetry{25, 100, std::nullopt, false})); // meter not fresh
    running.rate.add(0, 100);
    QCOMPARE(running.telemetry(101).speed.value_or(-1), 50.0); // fresh, but one sample: the progress's speed
    running.rate.add(25, 101);
    // With two samples the meter gives 25 bytes in one second, and this takes precedence over the
    // 50 reported by the progress.
    QCOMPARE(running.telemetry(101).speed.value_or(-1), 25.0);
    running.status = R;
    // The meter is still fresh here, so it is the change of status alone that withdraws the speed.
    QVERIFY(!running.telemetry(101).speed);

    VideoPlaylistTrack estimated = VideoPlaylistTrack::placeholder(2);
    estimated.estimatedBytes = 900;
    // Without streams the estimate serves as the total and the figures are marked approximate. The
    // placeholder below has no estimate either, so its total stays unset.
    QCOMPARE(estimated.telemetry(1), (VideoTransferTelemetry{0, 900, std::nullopt, true}));
    QCOMPARE(VideoPlaylistTrack::placeholder(3).telemetry(1), (VideoTransferTelemetry{0, std::nullopt, std::nullopt, true}));
}

void PlaylistProgressTest::wholePlaylistTelemetry()
{
    VideoPlaylistProgress playlist;
    VideoPlaylistTrack done = trackWith(C);
    done.bytes = 1000;
    VideoPlaylistTrack running = trackWith(D, 0.5);
    running.index = 2;
    running.rate.add(0, 10);
    running.rate.add(40, 11);
    VideoPlaylistTrack waiting = trackWith(R);
    waiting.index = 3;
    playlist.tracks = {done, running, waiting};

    VideoRateMeter meter;
    const VideoTransferTelemetry figures = playlistTelemetry(playlist, false, true, meter, 11);
    // The saved 1000 bytes plus 50 of the running track. The total adds what is still to come: 50
    // for the running track and 100 for the waiting one.
    QCOMPARE(figures.downloaded, 1050.0);
    QCOMPARE(figures.total.value_or(-1), 1050.0 + 50 + 100);
    QVERIFY(figures.approximate); // even with exact totals
    QCOMPARE(figures.speed.value_or(-1), 40.0); // the tracks' speeds, without a playlist rate

    meter.add(0, 10);
    meter.add(500, 11);
    // Once the playlist's own meter has a rate, here 500 bytes in one second, it is used instead
    // of the tracks' combined 40.
    QCOMPARE(playlistTelemetry(playlist, false, true, meter, 11).speed.value_or(-1), 500.0);
    QVERIFY(!playlistTelemetry(playlist, true, true, meter, 11).speed);  // paused
    QVERIFY(!playlistTelemetry(playlist, false, false, meter, 11).speed); // not running

    // One waiting track of unknown size is enough to withdraw the total, since a partial sum would
    // be too low.
    playlist.tracks[2].progress.streams["f"].total.reset();
    QVERIFY(!playlistTelemetry(playlist, false, true, meter, 11).total);
    playlist.tracks[2].status = F; // failed tracks do not need a total
    // With the third track failed, the sum is 1000 saved plus the running track's full 100.
    QCOMPARE(playlistTelemetry(playlist, false, true, meter, 11).total.value_or(-1), 1100.0);
}

QTEST_GUILESS_MAIN(PlaylistProgressTest)
#include "tst_playlist_progress.moc"
