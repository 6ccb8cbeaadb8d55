#include "FixtureServer.h"
#include "MediaGenerator.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

using namespace tavrin::test;

class FixtureServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesEndpoints_data();
    void servesEndpoints();
    void answersRanges_data();
    void answersRanges();
    void headAnnouncesSizeAndRanges();
    void tricklesInSmallPieces();
    void stallsUntilStopped();
    void stallsAfterFirstBytes();
    void ownRoutesWinAndRequestsAreRecorded();
    void generatesOnceForParallelCallers();

private:
    QByteArray media(const char *name) const;

    TestEnvironment m_env;
    FixtureServer m_server;
};

void FixtureServerTest::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(m_server.baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    QVERIFY(m_server.port() > 0);
}

QByteArray FixtureServerTest::media(const char *name) const
{
    QFile file(QDir(m_server.mediaFolder()).filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FixtureServerTest::servesEndpoints_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("bodyHas");

    QTest::newRow("mp4") << FixturePath::mp4 << 200 << "video/mp4" << "ftyp";
    QTest::newRow("hls master") << FixturePath::hlsMaster << 200 << "application/vnd.apple.mpegurl"
                                << "RESOLUTION=1280x720";
    QTest::newRow("hls variant") << "/media/hls/720p/index.m3u8" << 200 << "application/vnd.apple.mpegurl"
                                 << "seg1.ts";
    QTest::newRow("hls segment") << "/media/hls/1080p/seg0.ts" << 200 << "video/mp2t" << "";
    QTest::newRow("dash") << FixturePath::dashManifest << 200 << "application/dash+xml" << "contentType=\"audio\"";
    QTest::newRow("dash segment") << "/media/dash/init-stream0.m4s" << 200 << "video/iso.segment" << "";
    QTest::newRow("subtitles") << FixturePath::subtitles << 200 << "text/vtt" << "WEBVTT";
    QTest::newRow("page") << FixturePath::page << 200 << "text/html"
                          << QString("<video controls src=\"%1\"").arg(m_server.url(FixturePath::mp4));
    QTest::newRow("feed") << FixturePath::feed << 200 << "application/rss+xml"
                          << QString("<enclosure url=\"%1\"").arg(m_server.url(FixturePath::mp4C));
    QTest::newRow("404") << FixturePath::notFound << 404 << "text/plain" << "status 404";
    QTest::newRow("429") << FixturePath::tooManyRequests << 429 << "text/plain" << "status 429";
    QTest::newRow("unknown path") << "/nothing/here" << 404 << "text/plain" << "";
    QTest::newRow("missing media") << "/media/none.mp4" << 404 << "text/plain" << "";
    // The media folder's own name, reached from above it, must not lead back into it (or anywhere else).
    QTest::newRow("outside media") << "/media/../" + QFileInfo(m_server.mediaFolder()).fileName() + "/clip.mp4"
                                   << 404 << "text/plain" << "";
}

void FixtureServerTest::servesEndpoints()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, type);
    QFETCH(QString, bodyHas);

    httplib::Client client(m_server.baseUrl().toStdString());
    const auto result = client.Get(path.toStdString());
    QVERIFY2(result, httplib::to_string(result.error()).c_str());
    QCOMPARE(result->status, status);
    QVERIFY2(QString::fromStdString(result->get_header_value("Content-Type")).startsWith(type),
             result->get_header_value("Content-Type").c_str());
    QVERIFY(QString::fromStdString(result->body).contains(bodyHas));
    if (status == 200 && path.startsWith(QLatin1String("/media/")))
        QCOMPARE(QByteArray::fromStdString(result->body), media(qPrintable(path.mid(7))));
}

void FixtureServerTest::answersRanges_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");

    const qint64 size = media(FixtureMedia::clip).size();
    QTest::newRow("start") << "bytes=0-99" << 206 << 0ll << 99ll;
    QTest::newRow("middle") << "bytes=1000-1999" << 206 << 1000ll << 1999ll;
    QTest::newRow("open end (resume)") << "bytes=4096-" << 206 << 4096ll << size - 1;
    QTest::newRow("suffix") << "bytes=-500" << 206 << size - 500 << size - 1;
    QTest::newRow("end clamped") << QString("bytes=100-%1").arg(size + 100) << 206 << 100ll << size - 1;
    QTest::newRow("past the end") << QString("bytes=%1-").arg(size) << 416 << 0ll << -1ll;
    QTest::newRow("empty suffix") << "bytes=-0" << 416 << 0ll << -1ll;
    // Ranges the server may not honour get the whole file, never a wrong slice.
    QTest::newRow("several ranges") << "bytes=0-1,5-6" << 200 << 0ll << size - 1;
}

void FixtureServerTest::answersRanges()
{
    QFETCH(QString, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);

    const QByteArray whole = media(FixtureMedia::clip);
    httplib::Client client(m_server.baseUrl().toStdString());
    const auto result = client.Get(FixturePath::mp4, {{"Range", range.toStdString()}});
    QVERIFY(result);
    QCOMPARE(result->status, status);
    const QString contentRange = QString::fromStdString(result->get_header_value("Content-Range"));
    if (status == 416) {
        QCOMPARE(contentRange, QString("bytes */%1").arg(whole.size()));
        return;
    }
    QCOMPARE(contentRange, status == 206 ? QString("bytes %1-%2/%3").arg(first).arg(last).arg(whole.size())
                                         : QString());
    QCOMPARE(result->get_header_value("Content-Length"), std::to_string(last - first + 1));
    QCOMPARE(QByteArray::fromStdString(result->body), whole.mid(first, last - first + 1));
}

void FixtureServerTest::headAnnouncesSizeAndRanges()
{
    httplib::Client client(m_server.baseUrl().toStdString());
    const auto result = client.Head(FixturePath::mp4);
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    QCOMPARE(result->get_header_value("Content-Length"), std::to_string(media(FixtureMedia::clip).size()));
    QCOMPARE(result->get_header_value("Accept-Ranges"), std::string("bytes"));
    QVERIFY(result->body.empty());
}

void FixtureServerTest::tricklesInSmallPieces()
{
    const QByteArray whole = media(FixtureMedia::clipC);
    httplib::Client client(m_server.baseUrl().toStdString());
    std::string body;
    int pieces = 0;
    const auto result = client.Get("/slow/media/clip-c.mp4?chunk=512&interval_ms=5", {{"Range", "bytes=100-"}},
                                   [&](const char *data, size_t length) {
                                       body.append(data, length);
                                       ++pieces;
                                       return true;
                                   });
    QVERIFY(result);
    QCOMPARE(result->status, 206);
    QCOMPARE(QByteArray::fromStdString(body), whole.mid(100));
    // Unpaced, the client reads 4 KiB at a time; paced 512-byte sends arrive as (mostly) separate reads.
    QVERIFY2(pieces > (whole.size() - 100) / 1024, qPrintable(QString::number(pieces)));
}

void FixtureServerTest::stallsUntilStopped()
{
    FixtureServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    auto request = std::async(std::launch::async, [&] {
        httplib::Client client(server.baseUrl().toStdString());
        client.set_read_timeout(120, 0);
        return client.Get(FixturePath::stall);
    });
    QTRY_COMPARE(server.requestCount(FixturePath::stall), 1);
    QCOMPARE(request.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    // The answer would take an hour; stopping must cut it short rather than wait for it.
    QElapsedTimer timer;
    timer.start();
    server.stop();
    QCOMPARE(request.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    const auto result = request.get();
    QVERIFY(!result || result->status != 200);
}

void FixtureServerTest::stallsAfterFirstBytes()
{
    const QByteArray whole = media(FixtureMedia::clip);
    httplib::Client client(m_server.baseUrl().toStdString());
    client.set_read_timeout(1, 0);
    std::string body;
    const auto result = client.Get("/stall?after=300&seconds=5", [&](const char *data, size_t length) {
        body.append(data, length);
        return true;
    });
    QVERIFY(!result); // the body never completes
    QCOMPARE(QByteArray::fromStdString(body), whole.left(300));
}

void FixtureServerTest::ownRoutesWinAndRequestsAreRecorded()
{
    FixtureServer server;
    server.handle("GET", FixturePath::mp4, [](const httplib::Request &, httplib::Response &response) {
        response.set_content("replaced", "text/plain");
    });
    server.handle("POST", "/form", [](const httplib::Request &request, httplib::Response &response) {
        response.set_content("got " + request.body, "text/plain");
    });
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    httplib::Client client(server.baseUrl().toStdString());
    auto result = client.Get(FixturePath::mp4, {{"Range", "bytes=0-3"}});
    QVERIFY(result);
    QCOMPARE(result->body, std::string("repl"));
    result = client.Post("/form", "a=1", "application/x-www-form-urlencoded");
    QVERIFY(result);
    QCOMPARE(result->body, std::string("got a=1"));
    result = client.Get("/unrouted");
    QVERIFY(result);
    QCOMPARE(result->status, 404);

    const QList<FixtureRequest> requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].path, QString(FixturePath::mp4));
    QCOMPARE(requests[0].headers.value("range"), QString("bytes=0-3"));
    QCOMPARE(requests[1].method, QString("POST"));
    QCOMPARE(requests[1].body, QByteArray("a=1"));
    QCOMPARE(requests[2].path, QString("/unrouted"));
    server.clearRequests();
    QVERIFY(server.requests().isEmpty());
}

void FixtureServerTest::generatesOnceForParallelCallers()
{
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    const QByteArray previous = qgetenv("TAVRIN_FIXTURE_CACHE");
    qputenv("TAVRIN_FIXTURE_CACHE", QFile::encodeName(cache.path()));
    std::vector<std::future<QString>> callers;
    for (int i = 0; i < 4; ++i)
        callers.push_back(std::async(std::launch::async, [] {
            QString error;
            const QString folder = MediaGenerator::ensure(&error);
            return folder.isEmpty() ? "error: " + error : folder;
        }));
    QStringList folders;
    for (auto &caller : callers)
        folders.append(caller.get());
    qputenv("TAVRIN_FIXTURE_CACHE", previous);

    QCOMPARE(folders.size(), 4);
    QVERIFY2(folders.count(folders.first()) == 4, qPrintable(folders.join(" | ")));
    QVERIFY2(folders.first().startsWith(cache.path()), qPrintable(folders.first()));
    // Complete and identical to the shared set, with no half-made work folders left beside it.
    for (const char *name : {FixtureMedia::clip, FixtureMedia::hlsMaster, FixtureMedia::dashManifest,
                             FixtureMedia::subtitles}) {
        QFile made(QDir(folders.first()).filePath(name));
        QVERIFY(made.open(QIODevice::ReadOnly));
        if (QByteArray(name).endsWith(".vtt"))
            QCOMPARE(made.readAll(), media(name));
        else
            QVERIFY(made.size() > 0);
    }
    QCOMPARE(QDir(cache.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(folders.first()).fileName()});
}

QTEST_GUILESS_MAIN(FixtureServerTest)
#include "tst_fixtureserver.moc"
