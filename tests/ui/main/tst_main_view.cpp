// The main window's view loaded offscreen over a real model in the states a user sees: clicks and keys
// reach the model, the texts follow it, and no QML warning is printed. Also writes the screenshots.
#include "DownloadModelStates.h"
#include "QmlViewHarness.h"
#include "VideoDownloaderModel.h"

#include "VideoPasteboard.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_MainPlugin)

using namespace tavrin::test;

// A clipboard the test writes to; each write is one change.
class TestPasteboard final : public VideoPasteboard {
public:
    qint64 changeCount() const override { return count; }
    std::optional<QString> string() const override { return text; }
    void copy(const QString &value)
    {
        text = value;
        ++count;
    }
    std::optional<QString> text;
    qint64 count = 0;
};

class MainViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QmlViewHarness> harness;
    std::unique_ptr<VideoDownloaderModel> model;

    QQuickItem *show(ModelState state, const QString &language = QStringLiteral("en"),
                     const QString &theme = QStringLiteral("Midnight Slate"), QSize size = {860, 690})
    {
        harness = std::make_unique<QmlViewHarness>(language, theme);
        const QString engine = qEnvironmentVariable("TAVRIN_FAKE_YT_DLP");
        model = std::make_unique<VideoDownloaderModel>(&harness->store, engine, harness->home.path("jar/cookies.txt"),
                                                       nullptr, false);
        putModelInState(*model, state);
        QQuickItem *view = harness->load("import Tavrin.Main", "VideoDownloaderView",
                                         {{"downloader", QVariant::fromValue(model.get())}}, size);
        harness->settle();
        return view;
    }
    QString text(const QString &name) const { return harness->find<QObject>(name)->property("text").toString(); }
    bool visible(const QString &name) const
    {
        QQuickItem *item = harness->find(name);
        return item && item->isVisible();
    }
    bool enabled(const QString &name) const { return harness->find(name)->isEnabled(); }

private slots:
    void initTestCase() { qputenv("TAVRIN_REDUCE_MOTION", "1"); }

    void cleanup()
    {
        if (harness)
            harness->unload();
        model.reset();
        const QStringList warnings = QmlViewHarness::warnings();
        harness.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void idleWindow()
    {
        QVERIFY(show(ModelState::idle));
        QVERIFY(!visible("queuePanelCard"));
        QVERIFY(!visible("clearLinkButton"));
        QVERIFY(!visible("stopAllButton"));
        QVERIFY(!enabled("downloadButton"));
        QVERIFY(text("downloadButton").contains("Download"));
        QVERIFY(!visible("clipboardBanner"));
    }

    // Return is not subject to the Download button's rule: the model refuses and says why.
    void returnInLinkFieldSubmits()
    {
        QVERIFY(show(ModelState::idle));
        model->setUrl("   ");
        harness->settle();
        QVERIFY(visible("clearLinkButton"));
        QVERIFY(!enabled("downloadButton"));
        QVERIFY(harness->click("linkField"));
        QTest::keyClick(harness->window.get(), Qt::Key_Return);
        QCOMPARE(model->issues().size(), 1);
        QCOMPARE(model->issues().first().title, "Invalid Video Link");
        QTRY_VERIFY(visible("issueOkButton"));
        QVERIFY(harness->click("issueOkButton"));
        QTRY_VERIFY(model->issues().isEmpty());
    }

    void returnQueuesWhileRunning()
    {
        QVERIFY(show(ModelState::running));
        model->setUrl("https://videos.example.com/watch/new-one");
        QVERIFY(harness->click("linkField"));
        QTest::keyClick(harness->window.get(), Qt::Key_Return);
        QVERIFY2(model->issues().isEmpty(), model->issues().isEmpty() ? "" : qPrintable(model->issues().first().message));
        QCOMPARE(model->queue().size(), 4);
        QCOMPARE(model->queue().last().source, "https://videos.example.com/watch/new-one");
        QCOMPARE(text("upNextHeading"), QString::fromUtf8("Up Next · 4"));
    }

    void clearButtonEmptiesFieldAndKeepsCaret()
    {
        QVERIFY(show(ModelState::idle));
        model->setUrl("https://videos.example.com/watch/a");
        harness->settle();
        QVERIFY(enabled("downloadButton"));
        QVERIFY(visible("downloadPulse"));
        QVERIFY(harness->click("clearLinkButton"));
        QCOMPARE(model->url(), QString());
        QTRY_VERIFY(harness->find("linkField")->hasActiveFocus());
        QTRY_VERIFY(!visible("clearLinkButton"));
        QVERIFY(!enabled("downloadButton"));
    }

    void addToQueueWhileRunning()
    {
        QVERIFY(show(ModelState::running));
        QVERIFY(visible("stopAllButton"));
        QVERIFY(text("downloadButton").contains("Add to Queue"));
        QVERIFY(!enabled("downloadButton"));
        model->setUrl("https://videos.example.com/watch/another");
        harness->settle();
        QVERIFY(enabled("downloadButton"));
        QVERIFY(!visible("downloadPulse"));
        QVERIFY(harness->click("downloadButton"));
        QCOMPARE(model->queue().size(), 4);
    }

    void runningTexts()
    {
        QVERIFY(show(ModelState::running));
        QVERIFY(visible("queuePanelCard"));
        QCOMPARE(text("upNextHeading"), QString::fromUtf8("Up Next · 3"));
        QCOMPARE(text("elapsedText"), "1:02:05");
        QCOMPARE(text("percentText"), "40.00%"); // 19.28 MB of 48.2 MB
        QCOMPARE(text("bytesText"), "19.3 MB of 48.2 MB downloaded");
        QCOMPARE(text("statusText"), "Downloading media…");
        QVERIFY(visible("rateBadge"));
        QVERIFY(visible("transferEqualizer"));
        QCOMPARE(text("pauseButton"), "Pause");
        QCOMPARE(text("stopButton"), "Stop");
        QAccessibleInterface *remove = QAccessible::queryAccessibleInterface(harness->find("removeQueuedJob1"));
        QVERIFY(remove);
        QCOMPARE(remove->text(QAccessible::Name),
                 "Remove Tears of Steel — the complete short film with a long title from queue");
    }

    // The timed check pastes a copied link into the empty field, and leaves a typed link alone.
    void timedClipboardCheck()
    {
        QVERIFY(show(ModelState::idle));
        TestPasteboard pasteboard;
        model->setGeneralPasteboard(&pasteboard);
        model->setUrl("https://videos.example.com/watch/typed");
        // A direct media file is a supported link on any host.
        pasteboard.copy("https://videos.example.com/media/copied.mp4");
        QTest::qWait(1800);
        QCOMPARE(model->url(), "https://videos.example.com/watch/typed");
        QVERIFY(harness->click("clearLinkButton"));
        QTRY_COMPARE_WITH_TIMEOUT(model->url(), "https://videos.example.com/media/copied.mp4", 3000);
        harness->unload();
        model->setGeneralPasteboard(nullptr);
    }

    void completedTransfer()
    {
        QVERIFY(show(ModelState::running));
        QVERIFY(!visible("completionMark"));
        QVERIFY(visible("progressWave"));
        VideoOverallProgress done = model->overallProgress();
        done.finished = true;
        model->setOverallProgress(done);
        QTRY_VERIFY(visible("completionMark"));
        QVERIFY(!visible("progressWave"));
        QCOMPARE(text("percentText"), "100%");
        QCOMPARE(harness->find("progressFill")->width(), harness->find("progressBar")->width());
        QCOMPARE(text("statusText"), "Downloading media…");
    }

    void pauseBecomesResume()
    {
        QVERIFY(show(ModelState::running));
        QVERIFY(harness->click("pauseButton"));
        QVERIFY(model->paused());
        QCOMPARE(text("pauseButton"), "Resume");
        QCOMPARE(text("statusText"), "Paused");
        QVERIFY(!visible("transferEqualizer"));
        QVERIFY(!visible("rateBadge"));
        QCOMPARE(text("elapsedText"), "1:02:05");
        QVERIFY(harness->click("pauseButton"));
        QVERIFY(!model->paused());
        QCOMPARE(text("pauseButton"), "Pause");
    }

    void stopShowsStoppingWithControlsDisabled()
    {
        QVERIFY(show(ModelState::running));
        QVERIFY(harness->click("stopButton"));
        QVERIFY(model->isCancelling());
        QCOMPARE(text("stopButton"), QString::fromUtf8("Stopping…"));
        QCOMPARE(text("statusText"), QString::fromUtf8("Cancelling…"));
        QVERIFY(!enabled("stopButton"));
        QVERIFY(!enabled("pauseButton"));
        // A disabled Pause does nothing when clicked.
        harness->click("pauseButton");
        QVERIFY(!model->paused());
    }

    void removeQueuedJob()
    {
        QVERIFY(show(ModelState::running));
        const QUuid removed = model->queue().at(1).id;
        // The queue block keeps to its reserved height; the row is scrolled to first.
        harness->scrollIntoView("removeQueuedJob1");
        QVERIFY(harness->click("removeQueuedJob1"));
        QCOMPARE(model->queue().size(), 2);
        for (const VideoDownloadJob &job : model->queue())
            QVERIFY(job.id != removed);
        QTRY_COMPARE(text("upNextHeading"), QString::fromUtf8("Up Next · 2"));
    }

    void duplicateDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("queued");
        QTest::newRow("Download Again queues with duplicates allowed") << "downloadAgainButton" << 4;
        QTest::newRow("Skip only closes") << "skipButton" << 3;
        QTest::newRow("Escape only closes") << "escape" << 3;
    }
    void duplicateDialog()
    {
        QFETCH(QString, button);
        QFETCH(int, queued);
        QVERIFY(show(ModelState::running));
        model->setUrl("https://videos.example.com/watch/saved-before");
        model->setDuplicatePrompt(QUrl::fromLocalFile(harness->home.path("Downloads/saved-before.mp4")));
        QTRY_VERIFY(visible("skipButton"));
        if (button == "escape") {
            harness->settle();
            QTest::keyClick(harness->window.get(), Qt::Key_Escape);
        } else {
            QVERIFY(harness->click(button));
        }
        QTRY_VERIFY(model->duplicatePrompt().isEmpty());
        QVERIFY2(model->issues().isEmpty(), model->issues().isEmpty() ? "" : qPrintable(model->issues().first().message));
        QCOMPARE(model->queue().size(), queued);
        QTRY_VERIFY(!visible("duplicateDialog"));
    }

    // Issues come one alert at a time, first in first out; Escape dismisses like OK.
    void issueAlertsInTurn()
    {
        QVERIFY(show(ModelState::idle));
        model->presentIssue("Invalid Video Link", "Enter a complete HTTP or HTTPS video link.");
        model->presentIssue("Downloader Engine Unavailable", "Install yt-dlp, then reopen Tavrin.");
        QTRY_VERIFY(visible("issueOkButton"));
        QCOMPARE(harness->find<QObject>("issueAlert")->property("title").toString(), "Invalid Video Link");
        QVERIFY(harness->click("issueOkButton"));
        QTRY_COMPARE(model->issues().size(), 1);
        QTRY_COMPARE(harness->find<QObject>("issueAlert")->property("title").toString(), "Downloader Engine Unavailable");
        QTRY_VERIFY(visible("issueOkButton"));
        harness->settle();
        QTest::keyClick(harness->window.get(), Qt::Key_Escape);
        QTRY_VERIFY(model->issues().isEmpty());
        QTRY_VERIFY(!visible("issueOkButton"));
    }

    void clipboardBanner()
    {
        QVERIFY(show(ModelState::idle));
        model->setClipboardLink(QUrl("https://videos.example.com/watch/copied"));
        QTRY_VERIFY(visible("clipboardBanner"));
        QVERIFY(harness->click("dismissClipboardButton"));
        QVERIFY(model->clipboardLink().isEmpty());
        QTRY_VERIFY(!visible("clipboardBanner"));
        // An offer of the link already in the field is not shown.
        model->setUrl("https://videos.example.com/watch/copied");
        model->setClipboardLink(QUrl("https://videos.example.com/watch/copied"));
        harness->settle();
        QVERIFY(!visible("clipboardBanner"));
    }

    void rightToLeft()
    {
        QVERIFY(show(ModelState::running, "ar"));
        QQuickItem *pause = harness->find("pauseButton");
        QQuickItem *title = harness->find("activeJobTitle");
        // Mirrored: the buttons sit on the left, the title on the right.
        QVERIFY(pause->mapToScene({0, 0}).x() < title->mapToScene({0, 0}).x());
    }

    void dialogScreenshots()
    {
        QVERIFY(show(ModelState::running));
        model->setDuplicatePrompt(QUrl::fromLocalFile(harness->home.path("Downloads/saved-before.mp4")));
        QTRY_VERIFY(visible("downloadAgainButton"));
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/en-already-downloaded.png")));
        QVERIFY(harness->click("skipButton"));
        model->presentIssue("Invalid Video Link", "Enter a complete HTTP or HTTPS video link.");
        QTRY_VERIFY(visible("issueOkButton"));
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/en-issue-alert.png")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("running");
        for (const char *language : {"en", "de", "ar"})
            for (const char *theme : {"Midnight Slate", "Neon Violet"})
                for (QSize size : {QSize(860, 690), QSize(1400, 900)})
                    for (bool running : {false, true})
                        QTest::addRow("%s-%s-%dx%d-%s", language, QString(theme).remove(' ').toLower().toUtf8().data(),
                                      size.width(), size.height(), running ? "running" : "idle")
                            << language << theme << size << running;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(bool, running);
        QVERIFY(show(running ? ModelState::running : ModelState::idle, language, theme, size));
        if (running)
            model->setUrl("https://videos.example.com/watch/next-up");
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/") + QTest::currentDataTag() + ".png"));
    }
};

QTEST_MAIN(MainViewTest)
#include "tst_main_view.moc"
