// The main window's view loaded offscreen over a real model in the states a user sees: clicks and keys
// reach the model, the texts follow it, and no QML warning is printed. Also writes the screenshots.
#include "DownloadModelStates.h"
#include "FixtureServer.h"
#include "QmlViewHarness.h"
#include "VideoDownloaderModel.h"

#include "VideoPasteboard.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QScopeGuard>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_MainPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_AccountPlugin)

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

    // Every item of the window, popups included (they live in the window's overlay).
    QList<QQuickItem *> allItems() const
    {
        QList<QQuickItem *> items{harness->window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i)
            items.append(items[i]->childItems());
        return items;
    }
    static bool isOneOf(const QObject *object, const QStringList &types)
    {
        for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
            for (const QString &type : types)
                if (QString::fromLatin1(meta->className()).startsWith(type + "_QML"))
                    return true;
        return false;
    }
    static QAccessibleInterface *findAccessible(QAccessibleInterface *node, QAccessible::Role role, const QString &name)
    {
        if (!node)
            return nullptr;
        if (node->role() == role && node->text(QAccessible::Name) == name)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *found = findAccessible(node->child(i), role, name))
                return found;
        return nullptr;
    }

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

    // The account's remote control is paced by the window: a repeating 15-second report while it is shown.
    void remoteControlTimer()
    {
        QVERIFY(show(ModelState::idle));
        QObject *timer = harness->find<QObject>("remoteControlTimer");
        QVERIFY(timer);
        QCOMPARE(timer->property("interval").toInt(), 15000);
        QVERIFY(timer->property("repeat").toBool());
        QVERIFY(timer->property("running").toBool());
        // A tick while signed out sends nothing and changes nothing.
        QVERIFY(QMetaObject::invokeMethod(timer, "triggered"));
        QVERIFY(!model->checkingWebsiteCommands());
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
        // Handed back however the test ends: a failed check must not leave the model on a gone clipboard.
        const auto restore = qScopeGuard([&] { model->setGeneralPasteboard(nullptr); });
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

    // The running download's header, row and progress card show whole at every window size; only the
    // waiting jobs scroll, within the reserved height.
    void runningCardShowsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("reserved");
        QTest::newRow("smallest window") << QSize(740, 670) << 108.0;
        QTest::newRow("default size") << QSize(860, 690) << 108.0;
        // 0.23 x (900 - 2 x 22 - 44 - 12 - 126 - 12 - 36 - 12): the title bar, the websites strip (header
        // 28, 8, cards 90), the footer (22-point buttons padded by 7 above and below) and the spacing
        // beside each leave the main area
        QTest::newRow("large window") << QSize(1400, 900) << 141.22;
    }
    void runningCardShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, reserved);
        QVERIFY(show(ModelState::running, "en", "Midnight Slate", size));
        for (int i = 0; i < 3; ++i) // more waiting jobs than fit
            model->setQueue(model->queue() + model->queue());
        harness->settle(200);
        const QRectF window(QPointF(0, 0), harness->window->size());
        for (const char *name : {"pauseButton", "stopButton", "activeJobTitle", "elapsedText", "percentText", "rateBadge",
                                 "progressBar", "bytesText", "statusText", "upNextHeading"}) {
            QQuickItem *item = harness->find(name);
            QVERIFY2(item && item->isVisible(), name);
            const QRectF frame = item->mapRectToScene(item->boundingRect());
            QVERIFY2(window.contains(frame), name);
            for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
                if (p->clip())
                    QVERIFY2(p->mapRectToScene(p->boundingRect()).contains(frame), name);
        }
        QQuickItem *waiting = harness->find("upNextScroll");
        QVERIFY(waiting);
        QCOMPARE(waiting->height(), reserved);
        QVERIFY(waiting->property("contentHeight").toReal() > waiting->height());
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
            // Once the dialog has stopped moving into place: a press outside it would close it unasked.
            QVERIFY(harness->clickWhenSteady(harness->find(button)));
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

    // A screen reader's Press (and Toggle on a check box) does exactly what one click does: once, and
    // nothing on a disabled control.
    void accessibilityActionsAct_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::addColumn<ModelState>("state");
        QTest::newRow("Add to Queue") << "downloadButton" << QAccessibleActionInterface::pressAction() << ModelState::running;
        QTest::newRow("Pause") << "pauseButton" << QAccessibleActionInterface::pressAction() << ModelState::running;
        QTest::newRow("Resume") << "pauseButton" << QAccessibleActionInterface::pressAction() << ModelState::paused;
        QTest::newRow("Stop") << "stopButton" << QAccessibleActionInterface::pressAction() << ModelState::running;
        QTest::newRow("Stop All") << "stopAllButton" << QAccessibleActionInterface::pressAction() << ModelState::running;
        QTest::newRow("remove a queued job") << "removeQueuedJob1" << QAccessibleActionInterface::pressAction() << ModelState::running;
        QTest::newRow("Clear") << "clearLinkButton" << QAccessibleActionInterface::pressAction() << ModelState::running;
        QTest::newRow("Embed Subtitles toggled") << "embedSubtitlesToggle" << QAccessibleActionInterface::toggleAction() << ModelState::idle;
        QTest::newRow("Embed Subtitles pressed") << "embedSubtitlesToggle" << QAccessibleActionInterface::pressAction() << ModelState::idle;
        QTest::newRow("Clip / Trim toggled") << "clipToggle" << QAccessibleActionInterface::toggleAction() << ModelState::idle;
        QTest::newRow("disabled Pause") << "pauseButton" << QAccessibleActionInterface::pressAction() << ModelState::cancelling;
        QTest::newRow("issue OK") << "issueOkButton" << QAccessibleActionInterface::pressAction() << ModelState::idle;
    }
    void accessibilityActionsAct()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(ModelState, state);
        QVERIFY(show(state));
        model->setUrl("https://videos.example.com/watch/another");
        model->presentIssue("Invalid Video Link", "Enter a complete HTTP or HTTPS video link.");
        QTRY_VERIFY(visible("issueOkButton"));
        const bool wasPaused = model->paused();
        const bool subtitles = model->embedsSubtitles();
        const bool clips = model->clipsVideo();
        const QUuid second = model->queue().value(1).id;

        QAccessibleInterface *target = QAccessible::queryAccessibleInterface(harness->find(control));
        QVERIFY(target && target->actionInterface());
        QVERIFY(target->actionInterface()->actionNames().contains(action));
        target->actionInterface()->doAction(action);
        harness->settle();

        if (control == "downloadButton")
            QCOMPARE(model->queue().size(), 4);
        else if (control == "pauseButton")
            QCOMPARE(model->paused(), state == ModelState::cancelling ? wasPaused : !wasPaused);
        else if (control == "stopButton")
            QVERIFY(model->isCancelling());
        else if (control == "stopAllButton")
            QVERIFY(model->queue().isEmpty());
        else if (control == "removeQueuedJob1")
            QVERIFY(model->queue().size() == 2 && model->queue().at(1).id != second);
        else if (control == "clearLinkButton")
            QCOMPARE(model->url(), QString());
        else if (control == "embedSubtitlesToggle")
            QCOMPARE(model->embedsSubtitles(), !subtitles);
        else if (control == "clipToggle")
            QCOMPARE(model->clipsVideo(), !clips);
        else if (control == "issueOkButton")
            QTRY_VERIFY(model->issues().isEmpty());
        else
            QFAIL("no expectation for this control");
    }

    // The controls come from the shared components, which answer screen readers; the progress bar
    // gives its value, and the alert its message.
    void accessibleView()
    {
        QVERIFY(show(ModelState::running));
        model->presentIssue("Download Failed", "The server closed the connection.");
        QTRY_VERIFY(visible("issueOkButton"));
        for (QQuickItem *item : allItems())
            if (item->inherits("QQuickAbstractButton"))
                QVERIFY2(isOneOf(item, {"VideoPlainButton", "VideoGlassButtonStyle", "VideoCheckBox"}),
                         qPrintable(QStringLiteral("%1 (%2) is not a shared control")
                                        .arg(item->objectName(), item->metaObject()->className())));

        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(harness->find("progressBar"));
        QVERIFY(bar && bar->valueInterface());
        QCOMPARE(bar->valueInterface()->currentValue().toDouble(), 40.0);
        QCOMPARE(bar->valueInterface()->maximumValue().toDouble(), 100.0);

        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(harness->window.get());
        QVERIFY(findAccessible(window, QAccessible::StaticText, "The server closed the connection."));
        QVERIFY(findAccessible(window, QAccessible::StaticText, "Big Buck Bunny — trailer in 1080p"));
    }

    // Titles, links and messages from outside are shown as they are, never read as markup: an image
    // tag in them fetches nothing, and every text item of the window is plain text.
    void outsideTextIsPlainText()
    {
        FixtureServer server(FixtureServer::Content::None);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QString hostile = QStringLiteral("<img src=\"%1\"><b>bold</b>").arg(server.url("/fetched.png"));
        QVERIFY(show(ModelState::running));
        model->setActiveJob(sampleJob("Clip " + hostile, "https://videos.example.com/watch/a", "1080p MP4"));
        model->setQueue({sampleJob(hostile, "https://videos.example.com/" + hostile, "1080p MP4")});
        model->setTransferLabel(hostile);
        model->presentIssue("Download Failed", "ERROR: " + hostile);
        QTRY_VERIFY(visible("issueOkButton"));
        // The queued row's link shows in a tooltip on hover.
        QQuickItem *row = harness->find("queuedJob0");
        QTest::mouseMove(harness->window.get(), row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
        QTest::qWait(1200);
        QCOMPARE(server.requests().size(), 0);

        QCOMPARE(text("activeJobTitle"), "Clip " + hostile);
        QCOMPARE(text("issueMessage"), "ERROR: " + hostile);
        int texts = 0;
        for (QQuickItem *item : allItems()) {
            // A field's placeholder is the program's own text.
            if (!item->inherits("QQuickText") || item->inherits("QQuickPlaceholderText"))
                continue;
            ++texts;
            QVERIFY2(item->property("textFormat").toInt() == 0 /* Text.PlainText */,
                     qPrintable("not plain text: " + item->property("text").toString()));
        }
        QVERIFY(texts > 20);
    }

    // A very long message (a 100 KB link) scrolls inside the alert, which stays within the window with
    // its OK button on screen.
    void longIssueMessageStaysInside()
    {
        QVERIFY(show(ModelState::idle));
        const QString link = "https://videos.example.com/watch?v=" + QString(100 * 1024, 'x');
        model->presentIssue("Invalid Video Link", "Not a supported link: " + link);
        QTRY_VERIFY(visible("issueOkButton"));
        harness->settle(200);
        const QRectF window(QPointF(0, 0), harness->window->size());
        for (const char *name : {"issueMessageScroll", "issueOkButton"}) {
            QQuickItem *item = harness->find(name);
            const QRectF frame = item->mapRectToScene(item->boundingRect());
            QVERIFY2(window.contains(frame), name);
        }
        QQuickItem *scroll = harness->find("issueMessageScroll");
        QVERIFY(scroll->property("contentHeight").toReal() > scroll->height());
        QVERIFY(harness->find<QObject>("issueAlert")->property("height").toReal() <= harness->window->height());
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/en-issue-alert-long.png")));
    }

    void clipboardBanner()
    {
        QVERIFY(show(ModelState::idle));
        // The view looks at the clipboard on a timer and whenever the window becomes active; a clipboard
        // that never changes after the first look keeps those looks from taking the offer away mid-test.
        TestPasteboard pasteboard;
        model->setGeneralPasteboard(&pasteboard);
        // Handed back however the test ends: a failed check must not leave the model on a gone clipboard.
        const auto restore = qScopeGuard([&] { model->setGeneralPasteboard(nullptr); });
        model->checkClipboardForLink(false);
        const QUrl copied("https://videos.example.com/watch/copied");
        model->setClipboardLink(copied);
        QTRY_VERIFY(visible("clipboardBanner"));
        QQuickItem *dismiss = harness->find("dismissClipboardButton");
        QVERIFY(harness->clickWhenSteady(dismiss));
        const QPointF centre = dismiss->mapToScene(QPointF(dismiss->width() / 2, dismiss->height() / 2));
        QTRY_VERIFY2(model->clipboardLink().isEmpty(),
                     qPrintable(QStringLiteral("the click at %1,%2 (button %3×%4) did not dismiss")
                                    .arg(centre.x()).arg(centre.y()).arg(dismiss->width()).arg(dismiss->height())));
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
        // The amounts read right to left, each number beside its unit.
        QCOMPARE(text("bytesText"), QString::fromUtf8("\u200F19.3 MB من 48.2 MB تم تنزيلها"));
        // The waiting jobs' scroll bar, on the left too, leaves their remove buttons free.
        QVERIFY(harness->find("upNextScroll")->property("scrolls").toBool());
        QVERIFY(harness->click("removeQueuedJob0"));
        QCOMPARE(model->queue().size(), 2);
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

    // Scan Size asks the model for the estimate of the chosen preset, and waits while a scan runs.
    void scanSizeButton()
    {
        QVERIFY(show(ModelState::idle));
        QVERIFY(visible("scanSizeButton"));
        QVERIFY(!enabled("scanSizeButton"));
        model->setUrl("  ");
        harness->settle();
        QVERIFY(!enabled("scanSizeButton"));

        const QString link = QStringLiteral("https://videos.example.com/watch/sized");
        model->storeProbeInfo(R"({"title": "Sized", "duration": 10, "formats": [{"vcodec": "avc1", "acodec": "aac",
                                 "height": 1080, "filesize": 25000000}]})", link);
        model->setUrl(link);
        QTRY_VERIFY(!model->previewLoading());
        harness->settle();
        QCOMPARE(text("maximumHeightNote"), QStringLiteral("Max available: 1080p"));
        model->resetFormatEstimate();
        QCOMPARE(model->formatEstimateStatus(), QStringLiteral("Choose quality and scan to estimate the file size."));
        QVERIFY(enabled("scanSizeButton"));
        QVERIFY(harness->click("scanSizeButton"));
        QCOMPARE(model->formatEstimateStatus(), QStringLiteral("Estimated size for 1080p MP4"));
        QCOMPARE(model->formatEstimate(), std::optional(VideoFormatEstimate{25000000, false, 1080}));

        model->setFormatEstimateLoading(true);
        harness->settle();
        QVERIFY(!enabled("scanSizeButton"));
        QVERIFY(visible("scanBorder"));
        model->setFormatEstimateLoading(false);
        harness->settle();
        QVERIFY(enabled("scanSizeButton"));
    }
    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        for (const char *language : {"en", "de", "ar"})
            for (const char *theme : {"Midnight Slate", "Neon Violet"})
                for (QSize size : {QSize(860, 690), QSize(1400, 900)})
                    for (const char *state : {"idle", "running", "scanning"})
                        QTest::addRow("%s-%s-%dx%d-%s", language, QString(theme).remove(' ').toLower().toUtf8().data(),
                                      size.width(), size.height(), state)
                            << language << theme << size << QString(state);
        // A playlist while its entries are listed and while its tracks run.
        for (const char *language : {"en", "ar"})
            for (const char *state : {"loadingPlaylist", "playlistTracks"})
                QTest::addRow("%s-midnightslate-860x690-%s", language, state)
                    << language << QString("Midnight Slate") << QSize(860, 690) << QString(state);
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(QString, state);
        QVERIFY(show(state == "running"           ? ModelState::running
                     : state == "scanning"        ? ModelState::scanning
                     : state == "loadingPlaylist" ? ModelState::loadingPlaylist
                     : state == "playlistTracks"  ? ModelState::playlistTracks
                                                  : ModelState::idle,
                     language, theme, size));
        if (state == "running")
            model->setUrl("https://videos.example.com/watch/next-up");
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/") + QTest::currentDataTag() + ".png"));
    }

    // The window in the languages whose texts run longest or use other scripts: idle, running and an
    // alert, each written out to look at; the alert keeps its title, message and OK button inside the
    // window, and every elided text of the view is listed. Runs of their own (tst_main_view_translated*)
    // take them, each for the languages TAVRIN_TRANSLATED_SCREENSHOTS lists, so that every run stays short.
    void translatedScreenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        const QStringList languages = qEnvironmentVariable("TAVRIN_TRANSLATED_SCREENSHOTS").split(' ', Qt::SkipEmptyParts);
        if (languages.isEmpty())
            QTest::newRow("not this run") << QString() << QString();
        for (const QString &language : languages)
            for (const char *state : {"idle", "running", "alert"})
                QTest::addRow("%s-%s", qPrintable(language), state) << language << QString(state);
    }
    void translatedScreenshots()
    {
        QFETCH(QString, language);
        QFETCH(QString, state);
        if (language.isEmpty())
            QSKIP("run by tst_main_view_translated");
        QVERIFY(show(state == "running" ? ModelState::running : ModelState::idle, language));
        if (state == "alert") {
            model->presentIssue("Already Queued", "This link and format are already downloading or waiting in the queue.");
            QTRY_VERIFY(visible("issueOkButton"));
            harness->settle(200);
            const QRectF window(QPointF(0, 0), harness->window->size());
            for (const char *name : {"issueMessageScroll", "issueOkButton"}) {
                QQuickItem *item = harness->find(name);
                QVERIFY2(window.contains(item->mapRectToScene(item->boundingRect())), name);
            }
            QVERIFY(!text("issueOkButton").isEmpty());
            // Right to left in Arabic, Hebrew, Persian and Urdu: the message reads from the right and OK sits on the left.
            QQuickItem *message = harness->find("issueMessage");
            QQuickItem *ok = harness->find("issueOkButton");
            const bool rightToLeft = language == "ar" || language == "he" || language == "fa" || language == "ur";
            QCOMPARE(message->property("effectiveHorizontalAlignment").toInt(),
                     int(rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
            const qreal okCentre = ok->mapToScene(QPointF(ok->width() / 2, 0)).x();
            const qreal messageCentre = message->mapToScene(QPointF(message->width() / 2, 0)).x();
            QVERIFY2(rightToLeft ? okCentre < messageCentre : okCentre > messageCentre, qPrintable(language));
        }
        for (QQuickItem *item : allItems())
            if (item->isVisible() && item->property("truncated").toBool())
                qInfo().noquote() << "elided:" << item->objectName() << item->property("text").toString();
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/translated-") + QTest::currentDataTag() + ".png"));
    }
};

QTEST_MAIN(MainViewTest)
#include "tst_main_view.moc"
