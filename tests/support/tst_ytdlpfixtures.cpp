// The installed yt-dlp (and ffmpeg behind it) against the loopback fixtures: proves the fixtures look
// to the real program the way later tests assume.
#include "FixtureServer.h"
#include "MediaGenerator.h"
#include "TestEnvironment.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace tavrin::test;

class YtDlpFixturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloads_data();
    void downloads();
    void listsFormatHeights_data();
    void listsFormatHeights();
    void selectsVariantByHeight_data();
    void selectsVariantByHeight();
    void seesPlaylists_data();
    void seesPlaylists();
    void downloadsSubtitles();
    void reportsHttpErrors_data();
    void reportsHttpErrors();

private:
    ToolRun ytDlp(const QStringList &options, const QString &path);
    QJsonObject dumpJson(const QStringList &options, const QString &path);
    QByteArray media(const char *name) const;

    TestEnvironment m_env;
    FixtureServer m_server;
};

void YtDlpFixturesTest::initTestCase()
{
    QVERIFY2(!TestEnvironment::realYtDlp().isEmpty(), "yt-dlp is not installed");
    QVERIFY2(!TestEnvironment::ffmpeg().isEmpty(), "ffmpeg is not installed");
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

ToolRun YtDlpFixturesTest::ytDlp(const QStringList &options, const QString &path)
{
    // No configuration files, no cache and no proxy: only what the test says, only to 127.0.0.1.
    const QStringList args = QStringList{"--ignore-config", "--no-cache-dir", "--proxy", "", "--no-progress"}
        + options + QStringList{"--", m_server.url(path)};
    return runTool(TestEnvironment::realYtDlp(), args, 90000);
}

QJsonObject YtDlpFixturesTest::dumpJson(const QStringList &options, const QString &path)
{
    const ToolRun run = ytDlp(options + QStringList{"-J"}, path);
    if (!run.succeeded())
        qWarning("yt-dlp -J %s: %s", qPrintable(path), qPrintable(run.describe()));
    return QJsonDocument::fromJson(run.out).object();
}

QByteArray YtDlpFixturesTest::media(const char *name) const
{
    QFile file(QDir(m_server.mediaFolder()).filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void YtDlpFixturesTest::downloads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("fetched");    // paths yt-dlp must have asked for
    QTest::addColumn<QStringList>("notFetched"); // and must not have

    QTest::newRow("direct mp4") << FixturePath::mp4 << "" << "clip.mp4" << QStringList{FixturePath::mp4}
                                << QStringList{};
    QTest::newRow("hls 720p") << FixturePath::hlsMaster << "bv*[height<=720]+ba/b[height<=720]" << "master.mp4"
                              << QStringList{"/media/hls/720p/seg0.ts", "/media/hls/720p/seg1.ts"}
                              << QStringList{"/media/hls/1080p/seg0.ts", "/media/hls/360p/seg0.ts"};
    QTest::newRow("dash merge") << FixturePath::dashManifest << "bv[height<=360]+ba" << "manifest.mp4"
                                << QStringList{"/media/dash/chunk-stream0-00002.m4s",
                                               "/media/dash/chunk-stream2-00002.m4s"}
                                << QStringList{"/media/dash/chunk-stream1-00001.m4s"};
}

void YtDlpFixturesTest::downloads()
{
    QFETCH(QString, path);
    QFETCH(QString, format);
    QFETCH(QString, fileName);
    QFETCH(QStringList, fetched);
    QFETCH(QStringList, notFetched);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    m_server.clearRequests();
    QStringList options = {"-o", out.filePath("%(title)s.%(ext)s")};
    if (!format.isEmpty())
        options += {"-f", format};
    const ToolRun run = ytDlp(options, path);
    QVERIFY2(run.succeeded(), qPrintable(run.describe()));

    const QFileInfo file(out.filePath(fileName));
    QVERIFY2(file.size() > 0, qPrintable(QDir(out.path()).entryList().join(", ")));
    if (path == QLatin1String(FixturePath::mp4)) {
        QFile downloaded(file.filePath());
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), media(FixtureMedia::clip));
    }
    for (const QString &p : fetched)
        QVERIFY2(m_server.requestCount(p) >= 1, qPrintable(p));
    for (const QString &p : notFetched)
        QVERIFY2(m_server.requestCount(p) == 0, qPrintable(p));
}

void YtDlpFixturesTest::listsFormatHeights_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<int>>("heights"); // sorted; 0 for audio only

    QTest::newRow("hls master") << FixturePath::hlsMaster << QList<int>{360, 720, 1080};
    QTest::newRow("dash manifest") << FixturePath::dashManifest << QList<int>{0, 360, 720};
}

void YtDlpFixturesTest::listsFormatHeights()
{
    QFETCH(QString, path);
    QFETCH(QList<int>, heights);

    const QJsonObject info = dumpJson({}, path);
    QList<int> found;
    for (const QJsonValue &format : info.value("formats").toArray())
        found.append(format.toObject().value("height").toInt(0));
    std::sort(found.begin(), found.end());
    QCOMPARE(found, heights);
}

void YtDlpFixturesTest::selectsVariantByHeight_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("height");

    QTest::newRow("at most 720p") << "bv*[height<=720]+ba/b[height<=720]" << "720";
    QTest::newRow("at most 480p") << "bv*[height<=480]+ba/b[height<=480]" << "360";
    QTest::newRow("best") << "b" << "1080";
    QTest::newRow("worst") << "w" << "360";
}

void YtDlpFixturesTest::selectsVariantByHeight()
{
    QFETCH(QString, format);
    QFETCH(QString, height);

    const ToolRun run = ytDlp({"-f", format, "--print", "%(height)s"}, FixturePath::hlsMaster);
    QVERIFY2(run.succeeded(), qPrintable(run.describe()));
    QCOMPARE(QString::fromUtf8(run.out).trimmed(), height);
}

void YtDlpFixturesTest::seesPlaylists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("entryTitles");

    QTest::newRow("html page") << FixturePath::page << "Fixture page"
                               << QStringList{"Fixture page (1)", "Fixture page (2)", "Fixture page (3)"};
    QTest::newRow("rss feed") << FixturePath::feed << "Fixture feed"
                              << QStringList{"Episode one", "Episode two", "Episode three"};
}

void YtDlpFixturesTest::seesPlaylists()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QStringList, entryTitles);

    const QJsonObject info = dumpJson({"--flat-playlist"}, path);
    QCOMPARE(info.value("_type").toString(), QString("playlist"));
    QCOMPARE(info.value("title").toString(), title);
    const QJsonArray entries = info.value("entries").toArray();
    QCOMPARE(entries.size(), entryTitles.size());
    const QStringList urls = {m_server.url(FixturePath::mp4), m_server.url(FixturePath::mp4B),
                              m_server.url(FixturePath::mp4C)};
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        QCOMPARE(entry.value("title").toString(), entryTitles[i]);
        // The feed's entries carry yt-dlp's own "#__youtubedl_smuggle" fragment after the link.
        QVERIFY2(entry.value("url").toString().startsWith(urls[i]), qPrintable(entry.value("url").toString()));
    }
}

void YtDlpFixturesTest::downloadsSubtitles()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const ToolRun run = ytDlp({"--playlist-items", "1", "--write-subs", "--skip-download", "-o",
                               out.filePath("%(title)s.%(ext)s")},
                              FixturePath::page);
    QVERIFY2(run.succeeded(), qPrintable(run.describe()));
    QFile subtitles(out.filePath("Fixture page (1).en.vtt"));
    QVERIFY2(subtitles.open(QIODevice::ReadOnly), qPrintable(QDir(out.path()).entryList().join(", ")));
    QCOMPARE(subtitles.readAll(), media(FixtureMedia::subtitles));
}

void YtDlpFixturesTest::reportsHttpErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::newRow("404") << FixturePath::notFound << "HTTP Error 404: Not Found";
    QTest::newRow("429") << FixturePath::tooManyRequests << "HTTP Error 429: Too Many Requests";
}

void YtDlpFixturesTest::reportsHttpErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, message);

    const ToolRun run = ytDlp({"--simulate"}, path);
    QVERIFY2(run.started && !run.timedOut && !run.crashed, qPrintable(run.describe()));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
}

QTEST_GUILESS_MAIN(YtDlpFixturesTest)
#include "tst_ytdlpfixtures.moc"
