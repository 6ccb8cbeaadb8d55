// Jobs from every entry point: refusals and their texts, duplicate rules, the fields each entry point
// sets, the duplicate prompt, the FFmpeg and engine checks, the issue list, and the queue runner's own
// refusals. No download runs here: the model is marked running, so enqueued jobs stay in the queue.
#include "DownloadHistory.h"
#include "QueueTestSupport.h"
#include "VideoCloudRecords.h"
#include "VideoLinks.h"

using namespace tavrin::test;

namespace {

const QString Video = QStringLiteral("1080p MP4");
const QString OtherVideo = QStringLiteral("720p MP4");
const QString Audio = QStringLiteral("MP3 128 kbps");
const QString FFmpegText = QStringLiteral("FFmpeg is required for this format or subtitle option.");

enum class Entry { links, enqueue, tracks, currentLink, cloudItem };

} // namespace

Q_DECLARE_METATYPE(Entry)

class DownloadEnqueueTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void batchRefusalsQueueNothing_data();
    void batchRefusalsQueueNothing();
    void batchSplitsAtEveryLineBreak();
    void duplicatesPerFormat();
    void duplicatesIncludeRunningJobs();
    void estimateOnlyForOneSingleLink_data();
    void estimateOnlyForOneSingleLink();
    void currentLinkDuplicatesPerFormatAndClip();
    void currentLinkFields();
    void currentLinkPlaylist();
    void currentLinkRefusals_data();
    void currentLinkRefusals();
    void duplicatePrompt();
    void ffmpegRefusals_data();
    void ffmpegRefusals();
    void subtitlesOnlyForVideoPresets();
    void noEngine();
    void enqueueWithTracks();
    void incomingLinks();
    void cloudItems();
    void issuesFirstInFirstOut();
    void startRefusesEachJobWithoutEngine();
    void startRefusesWithoutFFmpeg();
    void removeQueuedJobAndCancelAll();

private:
    // Refusal text of one entry point: the returned text, or the issue's "title|message".
    QString refusal(Entry entry, const QString &link, const QString &format);

    ModelFixture m_fixture;
    std::vector<std::unique_ptr<SettingsStore>> m_retiredStores;
    FakeIdleInhibitor m_inhibitor;
    std::unique_ptr<ToolChoice> m_tools;
    std::unique_ptr<VideoDownloaderModel> m_model;
};

void DownloadEnqueueTest::init()
{
    m_tools = std::make_unique<ToolChoice>(TestEnvironment::fakeYtDlp(), TestEnvironment::ffmpeg());
    useFreshStore(m_fixture, m_retiredStores);
    m_model = m_fixture.model();
    m_model->setDownloadFolder(m_fixture.environment.path("Downloads"));
    m_model->setRunning(true); // jobs wait in the queue
}

void DownloadEnqueueTest::cleanup()
{
    m_model->setWorkers({});
    m_model->setQueue({});
    m_model->setRunning(false);
    m_model.reset();
    m_tools.reset();
}

QString DownloadEnqueueTest::refusal(Entry entry, const QString &link, const QString &format)
{
    std::optional<QString> text;
    const qsizetype issues = m_model->issues().size();
    switch (entry) {
    case Entry::links:
        text = m_model->enqueueLinks(link, format, false);
        break;
    case Entry::enqueue:
        text = m_model->enqueue(link, format);
        break;
    case Entry::tracks:
        text = m_model->enqueue(link, format, std::nullopt, QStringLiteral("List"), QList{playlistTrack(1, "One")});
        break;
    case Entry::currentLink:
        m_model->setUrl(link);
        m_model->setFormat(format);
        m_model->enqueueCurrentLink(false);
        break;
    case Entry::cloudItem:
        m_model->redownloadCloudItem(VideoCloudItem{QUuid::createUuid(), "Saved", QUrl(link), {}, format, 0, {}});
        break;
    }
    if (m_model->issues().size() > issues)
        return issueTexts(*m_model).last();
    return text.value_or(QString());
}

void DownloadEnqueueTest::batchRefusalsQueueNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString eachLine = QStringLiteral("Each line must contain a complete HTTP or HTTPS link.");
    QTest::newRow("empty") << "" << "Enter at least one video or playlist link.";
    QTest::newRow("only blank lines") << " \n\r\n\u2028\t " << "Enter at least one video or playlist link.";
    QTest::newRow("second of three lines") << "https://a.example/1\nnot a link\nhttps://a.example/3" << eachLine;
    QTest::newRow("last line") << "https://a.example/1\r\nhttps://a.example/2\r\nftp://a.example/3" << eachLine;
    QTest::newRow("script link") << "https://a.example/1\u2028javascript:alert(1)" << eachLine;
    QTest::newRow("space inside") << "https://a.example/a b" << eachLine;
    QTest::newRow("control character") << "https://a.example/\x01x" << eachLine;
    QTest::newRow("10,000 characters") << QString(10000, u'x') << eachLine;
    QTest::newRow("option-like line") << "--exec=rm -rf ~" << eachLine;
}

void DownloadEnqueueTest::batchRefusalsQueueNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(m_model->enqueueLinks("https://before.example/v", Video, false), std::nullopt);
    const QList<VideoDownloadJob> before = m_model->queue();
    QCOMPARE(m_model->enqueueLinks(text, Video, false), std::optional(expected));
    QCOMPARE(m_model->queue(), before);
    QVERIFY(m_model->issues().isEmpty());
}

void DownloadEnqueueTest::batchSplitsAtEveryLineBreak()
{
    const QString text = QStringLiteral("https://a.example/1\rhttps://b.example/2\u2029 https://c.example/3 \u0085"
                                        "https://d.example/4\vhttps://e.example/5\fhttp://f.example/6\u2028\n");
    QCOMPARE(m_model->enqueueLinks(text, Video, false), std::nullopt);
    QStringList titles, sources;
    for (const VideoDownloadJob &job : m_model->queue()) {
        titles << job.title;
        sources << job.source;
        QCOMPARE(job.folder, std::optional(m_model->downloadFolderPath()));
        QVERIFY(!job.includesPlaylist);
    }
    QCOMPARE(titles, QStringList({"a.example", "b.example", "c.example", "d.example", "e.example", "f.example"}));
    QCOMPARE(sources.first(), QString("https://a.example/1"));
    QCOMPARE(sources.last(), QString("http://f.example/6"));
}

void DownloadEnqueueTest::duplicatesPerFormat()
{
    const QString link = QStringLiteral("https://a.example/watch?v=1");
    QCOMPARE(m_model->enqueueLinks(link + '\n' + link, Video, false), std::nullopt);
    QCOMPARE(m_model->queue().size(), 1);
    QCOMPARE(m_model->enqueueLinks(link, Video, false), std::optional<QString>("These links are already queued in this format."));
    QCOMPARE(m_model->enqueueLinks(link + "\nhttps://b.example/2", Video, false), std::nullopt);
    QCOMPARE(m_model->queue().size(), 2);
    QCOMPARE(m_model->enqueueLinks(link, OtherVideo, false), std::nullopt);
    QCOMPARE(m_model->queue().size(), 3);
    QCOMPARE(m_model->enqueue(link, OtherVideo), std::optional<QString>("These links are already queued in this format."));
}

void DownloadEnqueueTest::duplicatesIncludeRunningJobs()
{
    VideoDownloadJob running;
    running.source = QStringLiteral("https://a.example/running");
    running.format = Video;
    m_model->setActiveJob(running);
    auto worker = m_fixture.model();
    VideoDownloadJob working = running;
    working.source = QStringLiteral("https://a.example/working");
    worker->setActiveJob(working);
    m_model->setWorkers({worker.get()});

    QCOMPARE(m_model->enqueueLinks(running.source + '\n' + working.source, Video, false),
             std::optional<QString>("These links are already queued in this format."));
    m_model->setUrl(working.source);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(issueTexts(*m_model), QStringList("Already Queued|This link and format are already downloading or "
                                               "waiting in the queue."));
    QCOMPARE(m_model->enqueue(running.source, Video, std::nullopt, std::nullopt, QList{playlistTrack(1, "One")}),
             std::optional<QString>("This playlist is already queued in this format."));
    QVERIFY(m_model->queue().isEmpty());
    m_model->setWorkers({});
    m_model->setActiveJob(std::nullopt);
}

void DownloadEnqueueTest::estimateOnlyForOneSingleLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("includesPlaylists");
    QTest::addColumn<bool>("estimated");
    QTest::newRow("one link") << "https://a.example/v" << false << true;
    QTest::newRow("one link and blank lines") << "\n https://a.example/v \n\n" << false << true;
    QTest::newRow("two links") << "https://a.example/v\nhttps://b.example/v" << false << false;
    QTest::newRow("a /playlist link") << "https://a.example/playlist" << false << false;
    QTest::newRow("playlists asked for") << "https://a.example/v" << true << false;
}

void DownloadEnqueueTest::estimateOnlyForOneSingleLink()
{
    QFETCH(QString, text);
    QFETCH(bool, includesPlaylists);
    QFETCH(bool, estimated);
    QCOMPARE(m_model->enqueueLinks(text, Video, includesPlaylists, std::nullopt, 1234.0), std::nullopt);
    for (const VideoDownloadJob &job : m_model->queue())
        QCOMPARE(job.estimatedBytes, estimated ? std::optional(1234.0) : std::nullopt);
}

void DownloadEnqueueTest::currentLinkDuplicatesPerFormatAndClip()
{
    m_model->setUrl(QStringLiteral("https://a.example/video"));
    m_model->setPreviewItems({previewItem(1, "A video")});
    m_model->enqueueCurrentLink(false);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(issueTexts(*m_model),
             QStringList("Already Queued|This link and format are already downloading or waiting in the queue."));
    m_model->setClipsVideo(true);
    m_model->setClipStart("00:10");
    m_model->setClipEnd("00:20");
    m_model->enqueueCurrentLink(false);
    m_model->setClipEnd("00:30");
    m_model->enqueueCurrentLink(false);
    m_model->enqueueCurrentLink(false); // the same clip again
    m_model->setClipsVideo(false);
    m_model->setFormat(OtherVideo);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->issues().size(), 2);
    QCOMPARE(m_model->queue().size(), 4);
    QCOMPARE(m_model->queue()[1].clip, std::optional(VideoClipRange{10, 20}));
    QCOMPARE(m_model->queue()[1].originalTitle, std::optional<QString>("A video"));
    QCOMPARE(m_model->queue()[2].clip, std::optional(VideoClipRange{10, 30}));
    QCOMPARE(m_model->queue()[3].format, OtherVideo);
}

void DownloadEnqueueTest::currentLinkFields()
{
    const QString link = QStringLiteral("https://a.example/watch?v=1");
    VideoPreviewItem item = previewItem(1, "First", std::nullopt, QStringLiteral("generic:1"));
    item.thumbnail = QUrl("https://i.example/t.jpg");
    QImage frame(4, 4, QImage::Format_RGB32);
    frame.fill(Qt::red);
    item.localThumbnail = frame;
    m_model->setUrl(link);
    m_model->setPreviewItems({item});
    m_model->setFormatEstimate(VideoFormatEstimate{5000, false, 1080});
    m_model->setEmbedsSubtitles(true);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->queue().size(), 1);
    const VideoDownloadJob job = m_model->queue().first();
    QCOMPARE(job.source, link);
    QCOMPARE(job.title, QString("First"));
    QCOMPARE(job.format, Video);
    QVERIFY(job.embedsSubtitles);
    QCOMPARE(job.thumbnail, item.thumbnail);
    QVERIFY(job.thumbnailData && QImage::fromData(*job.thumbnailData, "PNG").pixelColor(0, 0) == QColor(Qt::red));
    QCOMPARE(job.folder, std::optional(m_model->downloadFolderPath()));
    QCOMPARE(job.estimatedBytes, std::optional(5000.0));
    QCOMPARE(job.mediaID, std::optional<QString>("generic:1"));
    QCOMPARE(job.cloudOwnerID, std::nullopt); // signed out
    QVERIFY(!job.clip && !job.originalTitle && !job.playlistItems && !job.includesPlaylist && !job.playlistResolved);

    // Without a preview the title is the link's host.
    m_model->setPreviewItems({});
    m_model->setUrl(QStringLiteral("https://b.example/x"));
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->queue().last().title, QString("b.example"));
}

void DownloadEnqueueTest::currentLinkPlaylist()
{
    m_model->setUrl(QStringLiteral("https://a.example/list"));
    m_model->setPreviewLoading(false); // the preview is set by hand here, not loaded
    m_model->setPreviewIsPlaylist(true);
    m_model->setPreviewPlaylistTitle(QStringLiteral("My / List"));
    m_model->setSaveInPlaylistFolder(true);
    m_model->setPreviewItems({previewItem(1, "One", "https://a.example/1"), previewItem(2, "Two", "https://a.example/2"),
                              previewItem(3, "Three", "https://a.example/3", "generic:3")});
    m_model->setSelectedPlaylistItems({3, 1});
    m_model->setClipsVideo(true); // a clip never applies to a playlist
    m_model->enqueueCurrentLink(false);
    QCOMPARE(issueTexts(*m_model), QStringList("Invalid Clip Range|Enter a start and end time within a single video."));
    m_model->setClipsVideo(false);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->queue().size(), 1);
    const VideoDownloadJob job = m_model->queue().first();
    QCOMPARE(job.title, QString("Playlist · 2 videos"));
    QCOMPARE(job.playlistItems, std::optional(QList<int>{1, 3}));
    QCOMPARE(job.folder, std::optional(sanitizedFolderName("My / List", m_model->downloadFolderPath())));
    QCOMPARE(job.playlistTracks.size(), 2);
    QCOMPARE(job.playlistTracks[1].index, 3);
    QCOMPARE(job.playlistTracks[1].title, QString("Three"));
    QCOMPARE(job.playlistTracks[1].source, std::optional<QString>("https://a.example/3"));
    QCOMPARE(job.playlistTracks[1].mediaID, std::optional<QString>("generic:3"));
    QCOMPARE(job.playlistTracks[1].status, VideoPlaylistStatus::remaining);
    QVERIFY(!job.playlistResolved && !job.includesPlaylist && !job.usesPlaylistFolder && !job.infoJSON);

    // Every selected track already on disk: nothing to download.
    const QString saved = m_fixture.environment.path("Downloads/three.mp4");
    writeFile(saved);
    VideoDownloadJob earlier;
    earlier.source = QStringLiteral("https://elsewhere.example/3");
    earlier.format = Video;
    earlier.mediaID = QStringLiteral("generic:3");
    m_model->recordSavedFile(saved, earlier);
    m_model->setQueue({});
    m_model->setSelectedPlaylistItems({3});
    m_model->enqueueCurrentLink(false);
    QCOMPARE(issueTexts(*m_model).last(), QString("Already Downloaded|All selected tracks are already downloaded. Turn "
                                                  "off Skip Already Downloaded to download them again."));
    m_model->setSkipDownloaded(false);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->queue().size(), 1);
}

void DownloadEnqueueTest::currentLinkRefusals_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("playlist");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("clipEnd");
    QTest::addColumn<QString>("expected");
    const QString select = QStringLiteral("Select Playlist Videos|Load the playlist and select at least one video.");
    const QString clip = QStringLiteral("Invalid Clip Range|Enter a start and end time within a single video.");
    QTest::newRow("no link") << "" << false << false << "" << "Invalid Video Link|Enter a complete HTTP or HTTPS video link.";
    QTest::newRow("not http") << "file:///etc/passwd" << false << false << ""
                              << "Invalid Video Link|Enter a complete HTTP or HTTPS video link.";
    QTest::newRow("playlist still loading") << "https://a.example/list" << true << true << "" << select;
    QTest::newRow("playlist, nothing selected") << "https://a.example/list" << true << false << "" << select;
    QTest::newRow("clip ends before it starts") << "https://a.example/v" << false << false << "00:05" << clip;
    QTest::newRow("clip past the video") << "https://a.example/v" << false << false << "09:00" << clip;
    QTest::newRow("clip not a time") << "https://a.example/v" << false << false << "1:xx" << clip;
}

void DownloadEnqueueTest::currentLinkRefusals()
{
    QFETCH(QString, link);
    QFETCH(bool, playlist);
    QFETCH(bool, loading);
    QFETCH(QString, clipEnd);
    QFETCH(QString, expected);
    m_model->setUrl(link);
    m_model->setPreviewIsPlaylist(playlist);
    m_model->setPreviewLoading(loading);
    VideoPreviewItem item = previewItem(1, "Five minutes");
    item.duration = 300;
    m_model->setPreviewItems({item});
    if (playlist && loading)
        m_model->setSelectedPlaylistItems({1});
    if (!clipEnd.isEmpty()) {
        m_model->setClipsVideo(true);
        m_model->setClipStart("00:10");
        m_model->setClipEnd(clipEnd);
    }
    m_model->enqueueCurrentLink(true);
    QCOMPARE(issueTexts(*m_model), QStringList(expected));
    QVERIFY(m_model->queue().isEmpty());
}

void DownloadEnqueueTest::duplicatePrompt()
{
    const QString link = QStringLiteral("https://a.example/watch?v=42");
    const QString saved = m_fixture.environment.path("Downloads/earlier.mp4");
    writeFile(saved);
    VideoDownloadJob earlier;
    earlier.source = link;
    earlier.format = Video;
    m_model->recordSavedFile(saved, earlier);
    m_model->setUrl(link);
    m_model->setPreviewItems({previewItem(1, "Forty-two")});

    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->duplicatePrompt(), QUrl::fromLocalFile(saved));
    QVERIFY(m_model->queue().isEmpty());
    QVERIFY(m_model->issues().isEmpty());

    m_model->enqueueCurrentLink(true); // Download Again
    QCOMPARE(m_model->queue().size(), 1);

    // A clip of a video on disk is not asked about.
    m_model->setQueue({});
    m_model->setDuplicatePrompt(QUrl());
    m_model->setClipsVideo(true);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->duplicatePrompt(), QUrl());
    QCOMPARE(m_model->queue().size(), 1);
    QVERIFY(m_model->queue().first().clip);
}

void DownloadEnqueueTest::ffmpegRefusals_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("subtitles");
    QTest::addColumn<bool>("clip");
    QTest::addColumn<QString>("expected");
    const QString issue = QStringLiteral("FFmpeg Required|Install FFmpeg to convert audio or embed subtitles.");
    QTest::newRow("batch, audio") << Entry::links << Audio << false << false << FFmpegText;
    QTest::newRow("batch, video with subtitles") << Entry::links << Video << true << false << FFmpegText;
    QTest::newRow("batch, audio with subtitles") << Entry::links << Audio << true << false << FFmpegText;
    QTest::newRow("batch, plain video") << Entry::links << Video << false << false << "";
    QTest::newRow("enqueue, audio") << Entry::enqueue << Audio << false << false << FFmpegText;
    QTest::newRow("enqueue, default subtitles") << Entry::enqueue << Video << true << false << FFmpegText;
    QTest::newRow("tracks, audio") << Entry::tracks << Audio << false << false << FFmpegText;
    QTest::newRow("tracks, default subtitles") << Entry::tracks << Video << true << false << FFmpegText;
    QTest::newRow("tracks, plain video") << Entry::tracks << Video << false << false << "";
    QTest::newRow("main window, audio") << Entry::currentLink << Audio << false << false << issue;
    QTest::newRow("main window, subtitles") << Entry::currentLink << Video << true << false << issue;
    QTest::newRow("main window, clip") << Entry::currentLink << Video << false << true << issue;
    QTest::newRow("main window, plain video") << Entry::currentLink << Video << false << false << "";
    QTest::newRow("cloud item, audio") << Entry::cloudItem << Audio << false << false
                                       << "Download Unavailable|" + FFmpegText;
}

void DownloadEnqueueTest::ffmpegRefusals()
{
    QFETCH(Entry, entry);
    QFETCH(QString, format);
    QFETCH(bool, subtitles);
    QFETCH(bool, clip);
    QFETCH(QString, expected);
    m_tools->setFFmpeg(QString());
    m_model->setEmbedsSubtitles(subtitles);
    m_model->setDefaultSubtitles(subtitles);
    m_model->setClipsVideo(clip);
    m_model->setPreviewItems({previewItem(1, "Video")});
    QCOMPARE(refusal(entry, QStringLiteral("https://a.example/v"), format), expected);
    QCOMPARE(m_model->queue().size(), expected.isEmpty() ? 1 : 0);
}

void DownloadEnqueueTest::subtitlesOnlyForVideoPresets()
{
    m_tools->setFFmpeg(QString()); // an audio preset still needs it, subtitles with it do not add a check
    m_model->setEmbedsSubtitles(true);
    m_model->setDefaultSubtitles(true);
    QCOMPARE(m_model->enqueueLinks("https://a.example/v", Video, false, false), std::nullopt);
    QVERIFY(!m_model->queue().last().embedsSubtitles);
    m_tools->setFFmpeg(TestEnvironment::ffmpeg());
    QCOMPARE(m_model->enqueueLinks("https://a.example/v", Audio, false), std::nullopt);
    QVERIFY(!m_model->queue().last().embedsSubtitles);
    QCOMPARE(m_model->enqueueLinks("https://a.example/v", OtherVideo, false), std::nullopt);
    QVERIFY(m_model->queue().last().embedsSubtitles);
}

void DownloadEnqueueTest::noEngine()
{
    m_tools->setEngine(QString());
    QCOMPARE(refusal(Entry::links, "https://a.example/v", Video), QString("The yt-dlp engine is unavailable."));
    QCOMPARE(refusal(Entry::enqueue, "https://a.example/v", Video), QString("The yt-dlp engine is unavailable."));
    QCOMPARE(refusal(Entry::tracks, "https://a.example/v", Video), QString("The yt-dlp engine is unavailable."));
    QCOMPARE(refusal(Entry::currentLink, "https://a.example/v", Video),
             QString("Downloader Engine Unavailable|Install yt-dlp, then reopen Tavrin."));
    // The link is checked before the engine.
    QCOMPARE(refusal(Entry::links, "no link", Video), QString("Each line must contain a complete HTTP or HTTPS link."));
    QVERIFY(m_model->queue().isEmpty());
}

void DownloadEnqueueTest::enqueueWithTracks()
{
    const QString link = QStringLiteral("https://a.example/list");
    QCOMPARE(m_model->enqueue("not a link", Video), std::optional<QString>("Enter a complete video or playlist URL."));
    QCOMPARE(m_model->enqueue(link, QStringLiteral("1080p AVI")), std::optional<QString>("Choose a supported download format."));
    QCOMPARE(m_model->enqueue(link, Video, std::nullopt, std::nullopt, QList<VideoPlaylistTrack>()),
             std::optional<QString>("Select at least one playlist track."));

    m_model->setSaveInPlaylistFolder(true);
    m_model->setDefaultFormat(OtherVideo);
    const QList<VideoPlaylistTrack> tracks{playlistTrack(4, "Four"), playlistTrack(2, "Two")};
    QCOMPARE(m_model->enqueue(link, std::nullopt, 99.0, QStringLiteral("Road: Trip"), tracks), std::nullopt);
    const VideoDownloadJob job = m_model->queue().first();
    QCOMPARE(job.title, QString("Road: Trip"));
    QCOMPARE(job.format, OtherVideo);
    QCOMPARE(job.playlistItems, std::optional(QList<int>{4, 2}));
    QCOMPARE(job.playlistTracks, tracks);
    QCOMPARE(job.folder, std::optional(sanitizedFolderName("Road: Trip", m_model->downloadFolderPath())));
    QVERIFY(job.playlistResolved && job.includesPlaylist && !job.usesPlaylistFolder);
    QCOMPARE(job.estimatedBytes, std::nullopt);
    // Same link and format, other tracks: refused; clips are not compared.
    QCOMPARE(m_model->enqueue(link, OtherVideo, std::nullopt, std::nullopt, QList{playlistTrack(9, "Nine")}),
             std::optional<QString>("This playlist is already queued in this format."));
    QCOMPARE(m_model->enqueue(link, Video, std::nullopt, std::nullopt, QList{playlistTrack(9, "Nine")}), std::nullopt);
    QCOMPARE(m_model->queue().last().title, QString("Playlist"));

    // Without tracks a link goes through the batch path with the default subtitles and the estimate.
    QCOMPARE(m_model->enqueue("see https://b.example/v.mp4 now", std::nullopt, 7.0, QStringLiteral("unused")), std::nullopt);
    QCOMPARE(m_model->queue().last().source, QString("https://b.example/v.mp4"));
    QCOMPARE(m_model->queue().last().title, QString("b.example"));
    QCOMPARE(m_model->queue().last().estimatedBytes, std::optional(7.0));
}

void DownloadEnqueueTest::incomingLinks()
{
    BrowserDownloadStatus status;
    QCOMPARE(m_model->enqueueIncomingURL(QUrl("about:blank"), &status), std::optional<QString>("Enter a complete video URL."));
    QCOMPARE(m_model->enqueueIncomingURL(QUrl("https://a.example/clip"), &status, Audio), std::nullopt);
    const VideoDownloadJob job = m_model->queue().last();
    QCOMPARE(job.browserStatus.data(), &status);
    QCOMPARE(job.format, Audio);
    QCOMPARE(job.estimatedBytes, std::nullopt); // no preview of this link
    QCOMPARE(status.title(), QString("Preparing download…"));
    QCOMPARE(status.message(), QString("Queued"));

    // A playlist link is queued as a playlist, without the status.
    QCOMPARE(m_model->enqueueIncomingURL(QUrl("https://a.example/playlist?list=1"), &status), std::nullopt);
    QVERIFY(m_model->queue().last().includesPlaylist);
    QVERIFY(!m_model->queue().last().browserStatus);
    QCOMPARE(m_model->queue().last().format, m_model->defaultFormat());
}

void DownloadEnqueueTest::cloudItems()
{
    QCOMPARE(refusal(Entry::cloudItem, "https://a.example/v", "Ultra 16K"),
             QString("Format Unavailable|Choose a supported format before downloading this item."));
    QCOMPARE(refusal(Entry::cloudItem, "https://a.example/v", Video), QString());
    QCOMPARE(m_model->queue().size(), 1);
    QVERIFY(!m_model->queue().first().includesPlaylist);
    QCOMPARE(refusal(Entry::cloudItem, "https://a.example/v", Video),
             QString("Download Unavailable|These links are already queued in this format."));
    QCOMPARE(refusal(Entry::cloudItem, "file:///etc/passwd", Video),
             QString("Download Unavailable|Each line must contain a complete HTTP or HTTPS link."));
    QCOMPARE(m_model->queue().size(), 1);
}

void DownloadEnqueueTest::issuesFirstInFirstOut()
{
    m_model->dismissIssue(); // nothing to dismiss
    QVERIFY(m_model->issues().isEmpty());
    QSignalSpy changes(m_model.get(), &VideoDownloaderModel::issuesChanged);
    m_model->enqueueCurrentLink(false);
    m_model->setUrl("https://a.example/v");
    m_model->setClipsVideo(true);
    m_model->setClipEnd("");
    m_model->enqueueCurrentLink(false);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(m_model->issues().first().title, QString("Invalid Video Link"));
    m_model->dismissIssue();
    QCOMPARE(m_model->issues().size(), 1);
    QCOMPARE(m_model->issues().first().title, QString("Invalid Clip Range"));
    m_model->dismissIssue();
    QVERIFY(m_model->issues().isEmpty());
}

void DownloadEnqueueTest::startRefusesEachJobWithoutEngine()
{
    QCOMPARE(m_model->enqueueLinks("https://a.example/1\nhttps://b.example/2\nhttps://c.example/3", Video, false),
             std::nullopt);
    m_tools->setEngine(QString());
    m_model->setRunning(false);
    m_model->startNextDownload();
    QCOMPARE(issueTexts(*m_model), QStringList({"Downloader Engine Unavailable|Install yt-dlp to download a.example.",
                                                "Downloader Engine Unavailable|Install yt-dlp to download b.example.",
                                                "Downloader Engine Unavailable|Install yt-dlp to download c.example."}));
    QVERIFY(m_model->queue().isEmpty());
    QVERIFY(!m_model->running());
    QVERIFY(!m_model->activeJob());
}

void DownloadEnqueueTest::startRefusesWithoutFFmpeg()
{
    m_model->setUrl("https://a.example/v");
    m_model->setPreviewItems({previewItem(1, "Clip me")});
    m_model->setClipsVideo(true);
    m_model->enqueueCurrentLink(false);
    QCOMPARE(m_model->enqueueLinks("https://b.example/v", Audio, false), std::nullopt);
    m_tools->setFFmpeg(QString());
    m_model->setRunning(false);
    m_model->startNextDownload();
    QCOMPARE(issueTexts(*m_model),
             QStringList({"FFmpeg Required|Install FFmpeg to download Clip me with the selected options.",
                          "FFmpeg Required|Install FFmpeg to download b.example with the selected options."}));
    QVERIFY(m_model->queue().isEmpty());
    QVERIFY(!m_model->running());
}

void DownloadEnqueueTest::removeQueuedJobAndCancelAll()
{
    BrowserDownloadStatus first, second, third;
    QCOMPARE(m_model->enqueueLinks("https://a.example/1", Video, false, std::nullopt, std::nullopt, &first), std::nullopt);
    QCOMPARE(m_model->enqueueLinks("https://a.example/2", Video, false, std::nullopt, std::nullopt, &second), std::nullopt);
    QCOMPARE(m_model->enqueueLinks("https://a.example/3", Video, false, std::nullopt, std::nullopt, &third), std::nullopt);
    QCOMPARE(m_model->enqueueLinks("https://a.example/4", Video, false), std::nullopt);

    m_model->removeQueuedJob(m_model->queue()[1]);
    QCOMPARE(second.message(), QString("Download cancelled."));
    QCOMPARE(first.message(), QString("Queued"));
    QStringList left;
    for (const VideoDownloadJob &job : m_model->queue())
        left << job.source;
    QCOMPARE(left, QStringList({"https://a.example/1", "https://a.example/3", "https://a.example/4"}));

    m_model->cancelAll();
    QVERIFY(m_model->queue().isEmpty());
    QCOMPARE(first.message(), QString("Download cancelled."));
    QCOMPARE(third.message(), QString("Download cancelled."));
}

QTEST_MAIN(DownloadEnqueueTest)
#include "tst_download_enqueue.moc"
