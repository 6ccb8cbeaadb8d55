// The download model's state: first-start defaults, settings read at start and written on every
// assignment, stored values of the wrong type, the kinds of copies, the idle-sleep guard and the issues.
#include "DownloadHistory.h"
#include "DownloadModelTestSupport.h"
#include "SessionCookieFiles.h"
#include "VideoCloudAccount.h"

#include <QSignalSpy>

using namespace tavrin::test;
using Model = VideoDownloaderModel;

class DownloadModelStateTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartDefaults();
    void storedConcurrencyIsSnappedAndWrittenBack_data();
    void storedConcurrencyIsSnappedAndWrittenBack();
    void assignedConcurrencyIsSnapped();
    void storedValuesOfTheWrongType_data();
    void storedValuesOfTheWrongType();
    void autoPasteMigration();
    void settingsSurviveRestart();
    void unchangedSettingIsStoredAgain();
    void sessionSavedNeedsBuiltInModeAndALogin_data();
    void sessionSavedNeedsBuiltInModeAndALogin();
    void accountChoicesArePersisted();
    void probeCopyRestoresNoStoredState();
    void sleepGuardOnePerRunningModel();
    void sleepGuardRetriesAfterAFailure();
    void sleepGuardWithoutLogindStaysInactive();
    void issuesAreFirstInFirstOut();
    void folderChooserCompletion();
};

void DownloadModelStateTest::firstStartDefaults()
{
    ModelFixture f;
    FakeIdleInhibitor inhibitor;
    const auto model = f.model();
    QCOMPARE(model->format(), QStringLiteral("1080p MP4"));
    QCOMPARE(model->defaultFormat(), QStringLiteral("1080p MP4"));
    QVERIFY(!model->embedsSubtitles());
    QVERIFY(!model->defaultSubtitles());
    QVERIFY(model->autoPaste());
    QCOMPARE(model->downloadFolder(), QString());
    QCOMPARE(model->downloadFolderPath(), AppPaths::userDownloadDirectory() + "/Tavrin Manual Beta Downloads");
    QVERIFY(!QFileInfo::exists(model->downloadFolderPath())); // not created here
    QCOMPARE(model->maxConcurrent(), 1);
    QVERIFY(!model->saveInPlaylistFolder());
    QCOMPARE(model->accountMode(), VideoAccountMode::off);
    QCOMPARE(model->loginBrowser(), VideoLoginBrowser::firefox);
    QVERIFY(!model->sessionSaved());
    QVERIFY(model->history().isEmpty());
    QVERIFY(model->savedFile().isEmpty());
    QVERIFY(model->skipDownloaded());
    QCOMPARE(model->status(), QStringLiteral("Paste a public video link to begin."));
    QCOMPARE(model->transferLabel(), QStringLiteral("Preparing download"));
    QCOMPARE(model->warmUpStatus(), QStringLiteral("Not started"));
    QCOMPARE(model->previewPlaylistTitle(), QStringLiteral("Playlist"));
    QCOMPARE(model->formatEstimateStatus(), QStringLiteral("Paste a link, choose quality, then scan its size."));
    QCOMPARE(model->clipStart(), QStringLiteral("00:00"));
    QCOMPARE(model->clipEnd(), QStringLiteral("01:00"));
    QCOMPARE(model->videoFormats().size(), 13);
    QCOMPARE(model->audioFormats().size(), 7);
    QVERIFY(!model->running());
    QCOMPARE(inhibitor.attempts, 0);

    // The writers ran: the settings now hold what the model shows.
    f.restartStore();
    QCOMPARE(f.store->value(Model::DefaultFormatKey), QVariant(QStringLiteral("1080p MP4")));
    QCOMPARE(f.store->value(Model::DefaultSubtitlesKey), QVariant(false));
    QCOMPARE(f.store->value(Model::AutoPasteKey), QVariant(true));
    QCOMPARE(f.store->value(Model::AutoPasteMigrationKey), QVariant(true));
    QCOMPARE(f.store->value(Model::FolderKey), QVariant(QString()));
    QCOMPARE(f.store->value(Model::ConcurrentKey), QVariant(qint64(1)));
    QCOMPARE(f.store->value(Model::PlaylistFolderKey), QVariant(false));
    QVERIFY(!f.store->contains(Model::HistoryKey));
}

void DownloadModelStateTest::storedConcurrencyIsSnappedAndWrittenBack_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("5") << QVariant(qint64(5)) << 4;
    QTest::newRow("7") << QVariant(qint64(7)) << 6;
    QTest::newRow("100") << QVariant(qint64(100)) << 6;
    QTest::newRow("6") << QVariant(qint64(6)) << 6;
    QTest::newRow("3") << QVariant(qint64(3)) << 3;
    QTest::newRow("0") << QVariant(qint64(0)) << 1;
    QTest::newRow("negative") << QVariant(qint64(-3)) << 1;
    QTest::newRow("huge") << QVariant(qint64(std::numeric_limits<qint64>::max())) << 6;
    QTest::newRow("fraction") << QVariant(2.9) << 2;
    QTest::newRow("text") << QVariant(QStringLiteral("4")) << 4;
    QTest::newRow("text that is no number") << QVariant(QStringLiteral("many")) << 1;
    QTest::newRow("list") << QVariant(QVariantList{2, 3}) << 1;
}

void DownloadModelStateTest::storedConcurrencyIsSnappedAndWrittenBack()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    ModelFixture f;
    QVERIFY(f.store->setValue(Model::ConcurrentKey, stored));
    QCOMPARE(f.model()->maxConcurrent(), expected);
    QCOMPARE(f.store->value(Model::ConcurrentKey), QVariant(qint64(expected)));
}

void DownloadModelStateTest::assignedConcurrencyIsSnapped()
{
    ModelFixture f;
    const auto model = f.model();
    QSignalSpy changed(model.get(), &Model::maxConcurrentChanged);
    model->setMaxConcurrent(5);
    QCOMPARE(model->maxConcurrent(), 4);
    QCOMPARE(f.store->value(Model::ConcurrentKey), QVariant(qint64(4)));
    model->setMaxConcurrent(0);
    QCOMPARE(model->maxConcurrent(), 1);
    QCOMPARE(f.store->value(Model::ConcurrentKey), QVariant(qint64(1)));
    QCOMPARE(changed.size(), 2); // never shows the value in between
    model->setProperty("maxConcurrent", 12);
    QCOMPARE(model->maxConcurrent(), 6);
}

void DownloadModelStateTest::storedValuesOfTheWrongType_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("format as a list") << Model::DefaultFormatKey << QVariant(QVariantList{1}) << "defaultFormat"
                                      << QVariant(QStringLiteral("1080p MP4"));
    QTest::newRow("format as a map") << Model::DefaultFormatKey << QVariant(QVariantMap{{"a", 1}}) << "format"
                                     << QVariant(QStringLiteral("1080p MP4"));
    QTest::newRow("subtitles as a list") << Model::DefaultSubtitlesKey << QVariant(QVariantList{true})
                                         << "defaultSubtitles" << QVariant(false);
    QTest::newRow("folder as a list") << Model::FolderKey << QVariant(QVariantList{"/tmp"}) << "downloadFolder"
                                      << QVariant(QString());
    QTest::newRow("folder as bytes") << Model::FolderKey << QVariant(QByteArray("/tmp")) << "downloadFolder"
                                     << QVariant(QString());
    QTest::newRow("relative folder") << Model::FolderKey << QVariant(QStringLiteral("relfolder")) << "downloadFolder"
                                     << QVariant(QString());
    QTest::newRow("folder as a number") << Model::FolderKey << QVariant(qint64(5)) << "downloadFolder"
                                        << QVariant(QString());
    QTest::newRow("folder under the home sign") << Model::FolderKey << QVariant(QStringLiteral("~/Videos"))
                                                << "downloadFolder" << QVariant(QString());
    QTest::newRow("playlist folder as a map") << Model::PlaylistFolderKey << QVariant(QVariantMap{{"a", 1}})
                                              << "saveInPlaylistFolder" << QVariant(false);
    QTest::newRow("unknown account mode") << Model::AccountModeKey << QVariant(QStringLiteral("superuser"))
                                          << "accountMode" << QVariant(QStringLiteral("off"));
    QTest::newRow("account mode of another case") << Model::AccountModeKey << QVariant(QStringLiteral("BUILTIN"))
                                                  << "accountMode" << QVariant(QStringLiteral("off"));
    QTest::newRow("account mode as a number") << Model::AccountModeKey << QVariant(qint64(1)) << "accountMode"
                                              << QVariant(QStringLiteral("off"));
    QTest::newRow("known account mode") << Model::AccountModeKey << QVariant(QStringLiteral("macBrowser"))
                                        << "accountMode" << QVariant(QStringLiteral("macBrowser"));
    QTest::newRow("Safari from another system") << Model::LoginBrowserKey << QVariant(QStringLiteral("safari"))
                                                << "loginBrowser" << QVariant(QStringLiteral("firefox"));
    QTest::newRow("unknown browser") << Model::LoginBrowserKey << QVariant(QStringLiteral("netscape"))
                                     << "loginBrowser" << QVariant(QStringLiteral("firefox"));
    QTest::newRow("known browser") << Model::LoginBrowserKey << QVariant(QStringLiteral("brave")) << "loginBrowser"
                                   << QVariant(QStringLiteral("brave"));
}

void DownloadModelStateTest::storedValuesOfTheWrongType()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    ModelFixture f;
    QVERIFY(f.store->setValue(key, stored));
    const auto model = f.model();
    QCOMPARE(model->property(property.toLatin1()), expected);
}

void DownloadModelStateTest::autoPasteMigration()
{
    ModelFixture f;
    // An old installation that had turned auto-paste off: the first start of this version turns it on.
    QVERIFY(f.store->setValue(Model::AutoPasteKey, false));
    QVERIFY(f.model()->autoPaste());
    QCOMPARE(f.store->value(Model::AutoPasteMigrationKey), QVariant(true));

    // From then on the user's choice holds.
    f.model()->setAutoPaste(false);
    f.restartStore();
    QVERIFY(!f.model()->autoPaste());
    f.restartStore();
    QVERIFY(!f.model()->autoPaste());

    // A value of another type counts as on, and is written back as a Bool.
    QVERIFY(f.store->setValue(Model::AutoPasteKey, QStringLiteral("false")));
    QVERIFY(f.model()->autoPaste());
    QCOMPARE(f.store->value(Model::AutoPasteKey), QVariant(true));
}

void DownloadModelStateTest::settingsSurviveRestart()
{
    ModelFixture f;
    {
        const auto model = f.model();
        model->setDefaultFormat(QStringLiteral("MP3 Audio"));
        model->setDefaultSubtitles(true);
        model->setDownloadFolder(f.environment.path("Videos"));
        model->setMaxConcurrent(3);
        model->setSaveInPlaylistFolder(true);
        model->setProperty("accountMode", QStringLiteral("builtIn"));
        model->setProperty("loginBrowser", QStringLiteral("chrome"));
    }
    f.restartStore();
    const auto model = f.model();
    QCOMPARE(model->defaultFormat(), QStringLiteral("MP3 Audio"));
    QCOMPARE(model->format(), QStringLiteral("MP3 Audio"));
    QVERIFY(model->defaultSubtitles());
    QVERIFY(model->embedsSubtitles());
    QCOMPARE(model->downloadFolder(), f.environment.path("Videos"));
    QCOMPARE(model->downloadFolderURL(), QUrl::fromLocalFile(f.environment.path("Videos")));
    QCOMPARE(model->maxConcurrent(), 3);
    QVERIFY(model->saveInPlaylistFolder());
    QCOMPARE(model->accountMode(), VideoAccountMode::builtIn);
    QCOMPARE(model->loginBrowser(), VideoLoginBrowser::chrome);
}

void DownloadModelStateTest::unchangedSettingIsStoredAgain()
{
    // A value edited away behind the model's back comes back on the next assignment, even an unchanged one.
    ModelFixture f;
    const auto model = f.model();
    f.store->remove(Model::FolderKey);
    f.store->remove(Model::PlaylistFolderKey);
    model->setDownloadFolder(QString());
    model->setSaveInPlaylistFolder(false);
    QCOMPARE(f.store->value(Model::FolderKey), QVariant(QString()));
    QCOMPARE(f.store->value(Model::PlaylistFolderKey), QVariant(false));
}

void DownloadModelStateTest::sessionSavedNeedsBuiltInModeAndALogin_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("jar");
    QTest::addColumn<bool>("saved");
    const QByteArray login = "# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t4102444800\tSAPISID\tabc\n";
    const QByteArray noLogin = "# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t4102444800\tPREF\tx\n";
    QTest::newRow("built-in with a login") << "builtIn" << login << true;
    QTest::newRow("built-in without a login") << "builtIn" << noLogin << false;
    QTest::newRow("built-in without a jar") << "builtIn" << QByteArray() << false;
    QTest::newRow("off with a login") << "off" << login << false;
    QTest::newRow("desktop browser with a login") << "macBrowser" << login << false;
}

void DownloadModelStateTest::sessionSavedNeedsBuiltInModeAndALogin()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, jar);
    QFETCH(bool, saved);
    ModelFixture f;
    if (!jar.isEmpty())
        f.writeJar(jar);
    QVERIFY(f.store->setValue(Model::AccountModeKey, mode));
    QCOMPARE(f.model()->sessionSaved(), saved);
}

void DownloadModelStateTest::accountChoicesArePersisted()
{
    ModelFixture f;
    const auto model = f.model();
    model->setAccountMode(VideoAccountMode::off); // unchanged, still stored
    QCOMPARE(f.store->value(Model::AccountModeKey), QVariant(QStringLiteral("off")));
    model->setLoginBrowser(VideoLoginBrowser::edge);
    QCOMPARE(f.store->value(Model::LoginBrowserKey), QVariant(QStringLiteral("edge")));
    // An unknown text from a view changes nothing.
    model->setProperty("loginBrowser", QStringLiteral("safari"));
    QCOMPARE(model->loginBrowser(), VideoLoginBrowser::edge);
}

void DownloadModelStateTest::probeCopyRestoresNoStoredState()
{
    ModelFixture f;
    DownloadHistoryItem row;
    row.name = "Clip";
    row.path = f.environment.path("clip.mp4");
    row.kind = "Video";
    row.savedAt = QDateTime::currentDateTimeUtc();
    QVERIFY(f.store->setValue(Model::HistoryKey, *DownloadHistory::encode({row})));
    QVERIFY(f.store->setValue(Model::SavedFileKey, row.path));
    QVERIFY(f.store->setValue(Model::LegacyURLKey, QStringLiteral("https://youtu.be/x")));
    QVERIFY(f.store->setValue(Model::ConcurrentKey, qint64(3)));

    const auto probe = f.model(true);
    QVERIFY(probe->history().isEmpty());
    QVERIFY(probe->savedFile().isEmpty());
    QVERIFY(f.store->contains(Model::LegacyURLKey));
    QCOMPARE(probe->maxConcurrent(), 3); // settings are read by every kind

    const auto main = f.model();
    QCOMPARE(main->history().size(), 1);
    QCOMPARE(main->history().first(), row);
    QCOMPARE(main->savedFile(), QUrl::fromLocalFile(row.path));
    QVERIFY(!f.store->contains(Model::LegacyURLKey));

    std::unique_ptr<Model> copy(main->makeWorker());
    QVERIFY(copy->isProbe());
    QVERIFY(!copy->isWorker());
    QVERIFY(copy->history().isEmpty());
    QCOMPARE(&copy->defaults(), &main->defaults());
    QCOMPARE(copy->sessionJar(), main->sessionJar());
    QCOMPARE(copy->configuredEnginePath(), main->configuredEnginePath());
    QVERIFY(copy->workerID() != main->workerID());

    // A model given no account makes its own; copies share their parent's; a given one is kept.
    QVERIFY(main->cloud());
    QCOMPARE(main->cloud()->file(), VideoCloudAccount::defaultStateFile());
    QVERIFY(!main->cloud()->user());
    QCOMPARE(copy->cloud(), main->cloud());
    QVERIFY(probe->cloud() != main->cloud());
    const auto account = std::make_shared<VideoCloudAccount>(f.environment.path("state.json"), nullptr, nullptr,
                                                             f.store.get());
    QCOMPARE(Model(f.store.get(), std::nullopt, f.jar, account, false).cloud(), account);

    // The in-app browser's format probe: the downloader's copy, else a probe of the standard settings
    // with the browser's session jar.
    std::unique_ptr<Model> browserCopy(Model::makeBrowserFormatProbe(main.get()));
    QVERIFY(browserCopy->isProbe());
    QCOMPARE(browserCopy->cloud(), main->cloud());
    QCOMPARE(&browserCopy->defaults(), &main->defaults());
    std::unique_ptr<Model> browserOwn(Model::makeBrowserFormatProbe(nullptr));
    QVERIFY(browserOwn->isProbe());
    QCOMPARE(browserOwn->sessionJar(), sessionCookieJarURL());
    QCOMPARE(browserOwn->configuredEnginePath(), std::nullopt);
    QVERIFY(browserOwn->history().isEmpty());
}

void DownloadModelStateTest::sleepGuardOnePerRunningModel()
{
    ModelFixture f;
    FakeIdleInhibitor inhibitor;
    auto first = f.model();
    first->setRunning(true);
    first->setRunning(true);
    QCOMPARE(inhibitor.held, 1);
    QCOMPARE(inhibitor.attempts, 1);
    QCOMPARE(inhibitor.lastReason, QStringLiteral("Tavrin active media downloads"));
    QVERIFY(first->sleepAssertion().active());

    auto second = f.model();
    second->setRunning(true);
    QCOMPARE(inhibitor.held, 2);

    first->setRunning(false);
    QCOMPARE(inhibitor.held, 1);
    QVERIFY(!first->sleepAssertion().active());
    QCOMPARE(first->sleepAssertion().assertion(), 0u);
    first->setRunning(false);
    QCOMPARE(inhibitor.held, 1);

    second.reset(); // destroying a running model releases its guard
    QCOMPARE(inhibitor.held, 0);
    QCOMPARE(inhibitor.attempts, 2);
}

void DownloadModelStateTest::sleepGuardRetriesAfterAFailure()
{
    ModelFixture f;
    FakeIdleInhibitor inhibitor;
    inhibitor.refuse = true;
    const auto model = f.model();
    model->setRunning(true);
    QVERIFY(model->running());
    QVERIFY(!model->sleepAssertion().active());
    inhibitor.refuse = false;
    model->setRunning(true);
    QVERIFY(model->sleepAssertion().active());
    QCOMPARE(inhibitor.attempts, 2);
    QCOMPARE(inhibitor.held, 1);
}

void DownloadModelStateTest::sleepGuardWithoutLogindStaysInactive()
{
    // No system bus here (as in containers and CI): nothing is held and nothing fails.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus");
    LogindIdleInhibitor logind;
    VideoSleepAssertion assertion(&logind);
    assertion.setActive(true);
    QVERIFY(!assertion.active());
    QCOMPARE(assertion.assertion(), 0u);
    assertion.setActive(false);
    QVERIFY(!assertion.active());
}

void DownloadModelStateTest::issuesAreFirstInFirstOut()
{
    ModelFixture f;
    const auto model = f.model();
    QSignalSpy changed(model.get(), &Model::issuesChanged);
    model->dismissIssue(); // nothing to dismiss
    QCOMPARE(changed.size(), 0);
    model->presentIssue("First", "one");
    model->presentIssue("Second", "two");
    QCOMPARE(model->issues().size(), 2);
    QVERIFY(model->issues().at(0).id != model->issues().at(1).id);
    QCOMPARE(model->property("issues").toList().first().value<VideoDownloadIssue>().title, QStringLiteral("First"));
    model->dismissIssue();
    QCOMPARE(model->issues().size(), 1);
    QCOMPARE(model->issues().first().title, QStringLiteral("Second"));
    QCOMPARE(changed.size(), 3);
}

void DownloadModelStateTest::folderChooserCompletion()
{
    ModelFixture f;
    const auto model = f.model();
    model->chooseFolderCompletion(0, QUrl::fromLocalFile("/cancelled"));
    QCOMPARE(model->downloadFolder(), QString());
    model->chooseFolderCompletion(1, QUrl("https://example.com/not-a-folder"));
    QCOMPARE(model->downloadFolder(), QString());
    model->chooseFolderCompletion(1, QUrl::fromLocalFile(f.environment.path("Chosen")));
    QCOMPARE(model->downloadFolder(), f.environment.path("Chosen"));
    QCOMPARE(f.store->value(Model::FolderKey), QVariant(f.environment.path("Chosen")));
    // A folder that is not an absolute path is never stored: downloads go to the default folder.
    model->setDownloadFolder("relfolder");
    QCOMPARE(model->downloadFolder(), QString());
    QCOMPARE(f.store->value(Model::FolderKey), QVariant(QString()));
    QCOMPARE(model->downloadFolderPath(), AppPaths::userDownloadDirectory() + "/Tavrin Manual Beta Downloads");
}

QTEST_GUILESS_MAIN(DownloadModelStateTest)
#include "tst_download_model_state.moc"
