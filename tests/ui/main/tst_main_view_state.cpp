// The controllers behind the main window over a real model: the progress card's figures and the
// options row's and queue panel's rules follow the model's state as it changes.
#include "DownloadModelStates.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "TextLookup.h"
#include "VideoDownloaderViewState.h"
#include "VideoUnifiedProgressState.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tavrin::test;
using Stream = VideoOverallProgress::Stream;

class MainViewStateTest : public QObject {
    Q_OBJECT
    TestEnvironment home;
    SettingsStore store{home.path("settings.json")};
    std::unique_ptr<VideoDownloaderModel> model;

private slots:
    void initTestCase()
    {
        SettingsStore::setInstance(&store);
        registerLanguageDefaults(store);
    }
    void cleanupTestCase() { SettingsStore::setInstance(nullptr); }
    void init()
    {
        model = std::make_unique<VideoDownloaderModel>(&store, qEnvironmentVariable("TAVRIN_FAKE_YT_DLP"),
                                                       home.path("jar/cookies.txt"), nullptr, false);
    }
    void cleanup() { model.reset(); }

    void progressCard_data()
    {
        QTest::addColumn<VideoOverallProgress>("progress");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("cancelling");
        QTest::addColumn<bool>("hasFraction");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("wave");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("rate");

        VideoOverallProgress noTotal;
        noTotal.streams.insert("18", Stream{12.3e6, std::nullopt, false, 0, std::nullopt, false});
        noTotal.speed = 0;
        QTest::newRow("bytes without a total") << noTotal << false << false << false << "—" << "12.3 MB downloaded"
                                               << "Total size unavailable" << false << false << "0.0 MB/s";

        VideoOverallProgress fragments;
        fragments.streams.insert("hls", Stream{3e6, std::nullopt, false, 4, 10.0, false});
        QTest::newRow("fragments without a total") << fragments << false << false << true << "40.00%" << "3.0 MB downloaded"
                                                   << "Progress by fragments" << true << false << "";

        VideoOverallProgress half(48.2e6, false);
        half.streams.insert("137", Stream{24.1e6, 48.2e6, false, 0, std::nullopt, false});
        half.speed = 2.4e6;
        QTest::newRow("half way") << half << false << false << true << "50.00%" << "24.1 MB of 48.2 MB downloaded"
                                  << "Downloading media…" << true << false << "2.4 MB/s";
        QTest::newRow("paused: no rate, no wave") << half << true << false << true << "50.00%" << "24.1 MB of 48.2 MB downloaded"
                                                  << "Paused" << false << false << "";
        QTest::newRow("cancelling wins over paused") << half << true << true << true << "50.00%" << "24.1 MB of 48.2 MB downloaded"
                                                     << "Cancelling…" << false << false << "";

        VideoOverallProgress done = half;
        done.finished = true;
        QTest::newRow("finished") << done << false << false << true << "100%" << "24.1 MB of 48.2 MB downloaded"
                                  << "Downloading media…" << false << true << "2.4 MB/s";
    }
    void progressCard()
    {
        QFETCH(VideoOverallProgress, progress);
        QFETCH(bool, paused);
        QFETCH(bool, cancelling);
        VideoUnifiedProgressState state;
        state.setLanguage("en");
        state.setModel(model.get());
        QSignalSpy changed(&state, &VideoUnifiedProgressState::changed);
        model->setRunning(true);
        model->setTransferLabel("Downloading media…");
        model->setOverallProgress(progress);
        model->setPaused(paused);
        model->setIsCancelling(cancelling);
        QVERIFY(changed.count() >= 3);
        QTEST(state.hasFraction(), "hasFraction");
        QTEST(state.percentText(), "percent");
        QTEST(state.bytesText(), "bytes");
        QTEST(state.statusText(), "status");
        QTEST(state.showsWave(), "wave");
        QTEST(state.completed(), "completed");
        QTEST(state.rateText(), "rate");
    }

    void progressCardFollowsLanguage()
    {
        VideoUnifiedProgressState state;
        state.setModel(model.get());
        VideoOverallProgress progress(10e6, false);
        model->setOverallProgress(progress);
        model->setPaused(true);
        QSignalSpy changed(&state, &VideoUnifiedProgressState::changed);
        state.setLanguage("de");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state.statusText(), "Pausiert");
        QCOMPARE(state.bytesText(), "0.0 MB von 10.0 MB heruntergeladen");
    }

    // A model that goes away leaves the card empty instead of dangling.
    void modelGone()
    {
        VideoUnifiedProgressState progress;
        VideoDownloaderViewState view;
        progress.setModel(model.get());
        view.setDownloader(model.get());
        model.reset();
        QCOMPARE(progress.percentText(), "—");
        QVERIFY(!view.downloadEnabled());
        QVERIFY(!view.showsQueue());
        QCOMPARE(view.elapsedText(), "0:00");
    }

    void downloadFollowsClipRange()
    {
        VideoDownloaderViewState state;
        state.setDownloader(model.get());
        QVERIFY(!state.downloadEnabled());
        model->setUrl("https://videos.example.com/watch/clip");
        QVERIFY(state.downloadEnabled());
        QVERIFY(state.showsPulse());
        model->setClipsVideo(true);
        model->setClipStart("00:40");
        model->setClipEnd("00:10");
        QVERIFY(!state.downloadEnabled());
        QVERIFY(!state.showsPulse());
        model->setClipEnd("00:50");
        QVERIFY(state.downloadEnabled());
        QVERIFY(state.showsPulse());
        // A playlist with a valid clip: disabled, and still pulsing.
        model->setPreviewIsPlaylist(true);
        QVERIFY(!state.downloadEnabled());
        QVERIFY(state.showsPulse());
    }

    void optionsRow()
    {
        VideoDownloaderViewState state;
        state.setLanguage("en");
        state.setDownloader(model.get());
        QVERIFY(!state.isAudioFormat());
        model->setFormat("MP3 Audio");
        QVERIFY(state.isAudioFormat());
        QCOMPARE(state.maximumHeightNote(), QString());
        model->setMaximumVideoHeight(1080);
        QCOMPARE(state.maximumHeightNote(), "Max available: 1080p");
        model->setPreviewIsPlaylist(true);
        state.setLanguage("de");
        QCOMPARE(state.maximumHeightNote(), "Sample max available: 1080p");
    }

    void queuePanel()
    {
        VideoDownloaderViewState state;
        state.setLanguage("en");
        state.setDownloader(model.get());
        QVERIFY(!state.showsQueue());
        QVERIFY(!state.showsStopAll());
        QCOMPARE(state.reservedQueueHeight(500, false), 0.0);
        putModelInState(*model, ModelState::running);
        QVERIFY(state.showsQueueCard());
        QVERIFY(state.showsStopAll());
        QVERIFY(state.showsWorkerRows());
        QCOMPARE(state.queueHeading(), QString::fromUtf8("Up Next · 3"));
        QCOMPARE(state.elapsedText(), "1:02:05");
        QCOMPARE(state.activeFormatName(), "1080p MP4");
        QCOMPARE(state.reservedQueueHeight(500, false), 108.0);
        // The preview gets what the queue block leaves: 400 - (92 + 158 + 24) with the reserved
        // 0.23 x 400, or less while the running card makes the block taller than that.
        QCOMPARE(state.previewMaxHeight(false, 400, 690), 126.0);
        QCOMPARE(state.previewMaxHeight(false, 400, 690, 60), 126.0);
        QCOMPARE(state.previewMaxHeight(false, 400, 690, 150), 68.0);
        QCOMPARE(state.previewMaxHeight(false, 400, 690, 300), 42.0);
        // A playlist being coordinated stands for its workers.
        model->setCoordinatesPlaylist(true);
        QVERIFY(!state.showsWorkerRows());
        // Workers left over after the own job ended keep the section (not the card).
        model->setCoordinatesPlaylist(false);
        model->setRunning(false);
        model->setQueue({});
        model->setActiveJob(std::nullopt);
        QVERIFY(!state.showsQueueCard());
        QVERIFY(state.showsQueue());
        QVERIFY(state.showsStopAll());
    }

    // Files on disk are matched again when the folder, the playlist-folder choice or the set of
    // history rows changes, and not when nothing of that changed.
    void downloadedMatchInputs()
    {
        VideoDownloaderViewState state;
        state.setDownloader(model.get());
        QSignalSpy inputs(&state, &VideoDownloaderViewState::downloadedMatchInputsChanged);
        model->setDownloadFolder(home.path("Videos/elsewhere"));
        QCOMPARE(inputs.count(), 1);
        model->setSaveInPlaylistFolder(!model->saveInPlaylistFolder());
        QCOMPARE(inputs.count(), 2);
        QFile file(home.path("Videos/elsewhere/saved.mp4"));
        QVERIFY(QDir().mkpath(home.path("Videos/elsewhere")) && file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        model->recordSavedFile(file.fileName(), sampleJob("Saved", "https://videos.example.com/watch/s", "1080p MP4"));
        QTRY_COMPARE(inputs.count(), 3);
        model->setUrl("https://videos.example.com/watch/other");
        model->setEmbedsSubtitles(!model->embedsSubtitles());
        QCOMPARE(inputs.count(), 3);
        model->removeHistoryItem(model->history().first().id);
        QCOMPARE(inputs.count(), 4);
    }

    void clipboardBannerAndPrompt()
    {
        VideoDownloaderViewState state;
        state.setDownloader(model.get());
        model->setClipboardLink(QUrl("https://videos.example.com/watch/x"));
        QVERIFY(state.bannerShown());
        model->setUrl("https://videos.example.com/watch/x");
        QVERIFY(!state.bannerShown());
        state.dismissClipboardLink();
        QVERIFY(model->clipboardLink().isEmpty());
        model->setDuplicatePrompt(QUrl::fromLocalFile(home.path("a.mp4")));
        state.dismissDuplicatePrompt();
        QVERIFY(model->duplicatePrompt().isEmpty());
    }
};

QTEST_GUILESS_MAIN(MainViewStateTest)
#include "tst_main_view_state.moc"
