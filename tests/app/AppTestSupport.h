#pragma once

// An isolated home with the application's settings store, and a delegate over it that never ends the
// test process: its terminate hook only counts.

#include "DownloaderAppDelegate.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace tavrin::test {

struct AppFixture {
    TestEnvironment environment;
    SettingsStore store{environment.path("settings.json")};
    std::unique_ptr<DownloaderAppDelegate> delegate;
    int terminations = 0;
    bool tray = true;

    AppFixture()
    {
        SettingsStore::setInstance(&store);
        delegate = std::make_unique<DownloaderAppDelegate>(&store);
        delegate->terminate = [this] { ++terminations; };
        delegate->trayAvailable = [this] { return tray; };
    }
    ~AppFixture()
    {
        delegate.reset();
        SettingsStore::setInstance(nullptr);
    }
    VideoDownloaderModel &model() { return *delegate->downloader(); }

    // Makes this test the running instance: every link a later start hands over goes to the delegate.
    bool listenAsRunningInstance(SingleInstanceServer &server, QString *error)
    {
        if (!server.listen(error))
            return false;
        QObject::connect(&server, &SingleInstanceServer::requested, delegate.get(),
                         [this](const SingleInstance::Request &request) { delegate->handleOpenURL(request.link); });
        return true;
    }
};

// Makes every fake yt-dlp run of this process follow `scenario` (see tests/support/fake-yt-dlp) while
// the object lives, and points the program's engine lookup at the fake.
class FakeEngine {
public:
    explicit FakeEngine(const QJsonObject &scenario, const QString &folder)
    {
        QFile file(folder + "/scenario.json");
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(scenario).toJson());
        qputenv("FAKE_YTDLP_SCENARIO", QFile::encodeName(file.fileName()));
        qputenv("TAVRIN_YT_DLP", QFile::encodeName(TestEnvironment::fakeYtDlp()));
    }
    ~FakeEngine()
    {
        qunsetenv("FAKE_YTDLP_SCENARIO");
        qunsetenv("TAVRIN_YT_DLP");
    }
};

} // namespace tavrin::test
