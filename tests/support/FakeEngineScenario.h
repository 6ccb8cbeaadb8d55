#pragma once

// Points the fake yt-dlp (tests/support/fake-yt-dlp) at a scenario and an argument log.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace tavrin::test {

// For the object's lifetime every fake yt-dlp run in this process follows `scenario`.
class FakeEngineSetup {
public:
    explicit FakeEngineSetup(const QJsonObject &scenario)
    {
        QFile file(m_dir.filePath("scenario.json"));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(scenario).toJson());
        file.close();
        qputenv("FAKE_YTDLP_SCENARIO", QFile::encodeName(file.fileName()));
        qputenv("FAKE_YTDLP_LOG", QFile::encodeName(m_dir.filePath("calls.log")));
    }
    ~FakeEngineSetup()
    {
        qunsetenv("FAKE_YTDLP_SCENARIO");
        qunsetenv("FAKE_YTDLP_LOG");
    }
    // The argument lists of the download runs (not --help), in order.
    QList<QStringList> runs() const
    {
        QList<QStringList> calls;
        QFile file(m_dir.filePath("calls.log"));
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QStringList args = QJsonDocument::fromJson(line).toVariant().toStringList();
            if (!line.trimmed().isEmpty() && !args.contains("--help"))
                calls.append(args);
        }
        return calls;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tavrin::test
