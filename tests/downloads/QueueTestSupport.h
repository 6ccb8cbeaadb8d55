#pragma once

#include "DownloadModelTestSupport.h"
#include "ProcessTable.h"

#include <QJsonArray>
#include <QJsonObject>

#include <vector>

namespace tavrin::test {

// Chooses, for one test, which yt-dlp and ffmpeg the program finds: a path, or an empty text for "none".
// Puts the previous choice back afterwards.
class ToolChoice {
public:
    ToolChoice(const QString &engine, const std::optional<QString> &ffmpeg = std::nullopt)
        : m_engine(qgetenv("TAVRIN_YT_DLP")), m_engineSet(qEnvironmentVariableIsSet("TAVRIN_YT_DLP")),
          m_ffmpeg(qgetenv("TAVRIN_FFMPEG")), m_ffmpegSet(qEnvironmentVariableIsSet("TAVRIN_FFMPEG"))
    {
        setEngine(engine);
        if (ffmpeg)
            setFFmpeg(*ffmpeg);
    }
    ~ToolChoice()
    {
        restore("TAVRIN_YT_DLP", m_engineSet, m_engine);
        restore("TAVRIN_FFMPEG", m_ffmpegSet, m_ffmpeg);
    }
    void setEngine(const QString &path) { qputenv("TAVRIN_YT_DLP", QFile::encodeName(path)); }
    void setFFmpeg(const QString &path) { qputenv("TAVRIN_FFMPEG", QFile::encodeName(path)); }

private:
    static void restore(const char *name, bool wasSet, const QByteArray &value)
    {
        if (wasSet)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_engine;
    bool m_engineSet;
    QByteArray m_ffmpeg;
    bool m_ffmpegSet;
};

// Gives the fixture a new, empty settings store. Earlier stores stay alive in `retired`: a worker that is
// deleted later still holds the store it was made with.
inline void useFreshStore(ModelFixture &fixture, std::vector<std::unique_ptr<SettingsStore>> &retired)
{
    static int count = 0;
    retired.push_back(std::move(fixture.store));
    fixture.store = std::make_unique<SettingsStore>(fixture.environment.path(QStringLiteral("settings-%1.json").arg(++count)));
}

inline void writeFile(const QString &path, const QByteArray &bytes = "media")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline VideoPreviewItem previewItem(int index, const QString &title, std::optional<QString> source = {},
                                    std::optional<QString> mediaID = {})
{
    VideoPreviewItem item;
    item.index = index;
    item.title = title;
    item.source = source;
    item.mediaID = mediaID;
    return item;
}

inline VideoPlaylistTrack playlistTrack(int index, const QString &title)
{
    VideoPlaylistTrack track;
    track.index = index;
    track.title = title;
    return track;
}

// A fake yt-dlp run that saves one file named after its process, after `seconds`.
inline QJsonObject savingScenario(double seconds = 0, const QJsonArray &before = {})
{
    QJsonArray steps = before;
    steps.append(QJsonObject{{"sleep", seconds}});
    steps.append(QJsonObject{{"write", "video-{pid}.mp4"}, {"size", 2048}});
    steps.append(QJsonObject{{"stdout", "ZELTRA_FILE:{dir}/video-{pid}.mp4"}});
    return {{"steps", steps}};
}

inline QStringList issueTexts(const VideoDownloaderModel &model)
{
    QStringList texts;
    for (const VideoDownloadIssue &issue : model.issues())
        texts.append(issue.title + u'|' + issue.message);
    return texts;
}

// The model of a queue test: for each test the chosen yt-dlp, fresh settings and a download folder of its
// own; afterwards everything stopped and no process left behind.
class QueueModelTest : public QObject {
protected:
    QString folder() const { return m_downloads->path(); }
    static int runningModels(const VideoDownloaderModel &model)
    {
        return int(model.running())
            + int(std::count_if(model.workers().begin(), model.workers().end(),
                                [](const VideoDownloaderModel *worker) { return worker->running(); }));
    }
    void setUpModel(const QString &engine)
    {
        m_tools = std::make_unique<ToolChoice>(engine, TestEnvironment::ffmpeg());
        m_downloads = std::make_unique<QTemporaryDir>(m_fixture.environment.path("dl-XXXXXX"));
        useFreshStore(m_fixture, m_retiredStores);
        m_model = m_fixture.model();
        m_model->setDownloadFolder(folder());
    }
    void tearDownModel(int timeoutMs)
    {
        m_model->cancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(runningModels(*m_model) == 0, timeoutMs);
        m_model.reset();
        m_tools.reset();
        QTRY_VERIFY(processesMentioning(folder()).isEmpty());
    }

    ModelFixture m_fixture;
    std::vector<std::unique_ptr<SettingsStore>> m_retiredStores;
    FakeIdleInhibitor m_inhibitor;
    std::unique_ptr<ToolChoice> m_tools;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<VideoDownloaderModel> m_model;
};

} // namespace tavrin::test
