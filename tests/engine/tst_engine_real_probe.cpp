// The metadata probe and the capability check with the installed yt-dlp against the loopback server.
#include "EngineCapabilities.h"
#include "FixtureServer.h"
#include "FormatSizeEstimate.h"
#include "MetadataProbe.h"
#include "TestEnvironment.h"
#include "ToolRun.h"
#include "VideoDownloadCancellation.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <future>

using namespace tavrin::test;

// The tests share one environment and one running server, so initTestCase() has to succeed before
// the others mean anything. Each metadata probe goes through probe(), and its result holds an
// optional JSON document and an optional message that the tests check separately.
class EngineRealProbeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installedEngineCapabilities();
    void singleVideo();
    void flatPlaylists_data();
    void flatPlaylists();
    void playlistItem();
    void failures_data();
    void failures();
    void deadline();

private:
    // The defaults describe the plain case: one link, no playlist item, a full rather than a flat
    // probe, and no way to cancel. A test names only what differs from that.
    ProbeResult probe(const QString &link, std::optional<int> item = std::nullopt, bool flat = false,
                      const std::shared_ptr<VideoDownloadCancellation> &handle = nullptr)
    {
        return runMetadataProbe(TestEnvironment::realYtDlp(), link, item, flat, handle, {});
    }

    TestEnvironment m_env;
    FixtureServer m_server;
};

// Qt Test skips the remaining test functions when this one fails, so the others can use the engine
// path and the server without checking them again.
void EngineRealProbeTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    QVERIFY2(!TestEnvironment::realYtDlp().isEmpty(), "yt-dlp is not installed");
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void EngineRealProbeTest::installedEngineCapabilities()
{
    const ToolRun version = runTool(TestEnvironment::realYtDlp(), {"--version"}, 30000);
    QVERIFY2(version.succeeded(), qPrintable(version.describe()));
    const EngineCapabilities found = engineCapabilities(TestEnvironment::realYtDlp(), nullptr);
    // With this engine version the check must report nothing beyond a default-constructed value.
    // Other versions skip the block and are held only to the comparison with their own help text
    // below.
    if (version.out.trimmed() == "2023.03.04") {
        QCOMPARE(found, EngineCapabilities{});
        // And it really refuses them, which is why they are left out.
        for (const QStringList &option : {QStringList{"--no-quiet"}, QStringList{"--progress-delta", "0.3"}}) {
            // The unknown option ends the run while the arguments are still being parsed, so the
            // link after "--" is never requested and nothing has to listen there.
            const ToolRun run = runTool(TestEnvironment::realYtDlp(),
                                        QStringList{"--ignore-config"} + option + QStringList{"--simulate", "--", "http://127.0.0.1:9/x"},
                                        30000);
            QCOMPARE(run.exitCode, 2);
            QVERIFY(run.err.contains("no such option"));
        }
    }
    const ToolRun help = runTool(TestEnvironment::realYtDlp(), {"--ignore-config", "--help"}, 30000);
    // This holds for whatever version is installed: the capability check must agree with parsing
    // the help text directly.
    QCOMPARE(found, parseEngineHelp(QString::fromUtf8(help.out)));
}

void EngineRealProbeTest::singleVideo()
{
    const ProbeResult result = probe(m_server.url(FixturePath::hlsMaster));
    QVERIFY2(result.json, qPrintable(result.message.value_or("no message")));
    QVERIFY(!result.message);
    const QJsonObject info = QJsonDocument::fromJson(*result.json).object();
    QCOMPARE(info.value("formats").toArray().size(), 3);
    QList<int> heights;
    for (const QJsonValue &format : info.value("formats").toArray())
        heights << format.toObject().value("height").toInt();
    // The list is compared as a whole, so the order of the formats counts as well as their
    // heights.
    QCOMPARE(heights, QList<int>({360, 720, 1080}));
    // The master playlist gives neither sizes nor a duration: no estimate, so the player-client retry
    // of a YouTube link would run on such a probe.
    QVERIFY(!estimateFormatSize(*result.json, "720p MP4"));
}

void EngineRealProbeTest::flatPlaylists_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("page") << FixturePath::page;
    QTest::newRow("feed") << FixturePath::feed;
}

void EngineRealProbeTest::flatPlaylists()
{
    QFETCH(QString, path);
    const ProbeResult result = probe(m_server.url(path), std::nullopt, true);
    QVERIFY2(result.json, qPrintable(result.message.value_or("no message")));
    const QJsonObject info = QJsonDocument::fromJson(*result.json).object();
    QCOMPARE(info.value("_type").toString(), QString("playlist"));
    QCOMPARE(info.value("entries").toArray().size(), 3);
}

void EngineRealProbeTest::playlistItem()
{
    // Asking for item 2 must leave one entry, and its title shows that it is the second one and
    // not simply the first.
    const ProbeResult result = probe(m_server.url(FixturePath::feed), 2);
    QVERIFY2(result.json, qPrintable(result.message.value_or("no message")));
    const QJsonArray entries = QJsonDocument::fromJson(*result.json).object().value("entries").toArray();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].toObject().value("title").toString(), QString("Episode two"));
}

// The messages are prefixes, since failures() compares with startsWith. "{base}" stands for the
// server's address and is filled in there; links without it reach the probe unchanged.
void EngineRealProbeTest::failures_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << "{base}/status/404" << "The server returned HTTP 404.";
    QTest::newRow("429") << "{base}/status/429?retry_after=0" << "The server returned HTTP 429.";
    QTest::newRow("stalled server") << "{base}/stall" << "The video server took too long to respond. Try again.";
    QTest::newRow("not a link") << "no link here" << "ERROR: [generic] None: 'no link here' is not a valid URL.";
    // A link that begins with dashes must reach the engine as a link. Were it read as an option, a
    // file named "pwned" could appear in the working directory, which failures() looks for.
    QTest::newRow("option as link") << "--exec=touch pwned" << "ERROR: [generic] None: '--exec=touch pwned' is not a valid URL.";
}

void EngineRealProbeTest::failures()
{
    QFETCH(QString, link);
    QFETCH(QString, message);
    const ProbeResult result = probe(link.replace("{base}", m_server.baseUrl()));
    QVERIFY(!result.json);
    QVERIFY2(result.message && result.message->startsWith(message), qPrintable(result.message.value_or("none")));
    QVERIFY(!QFileInfo::exists("pwned"));
}

void EngineRealProbeTest::deadline()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    QElapsedTimer clock;
    clock.start();
    // The probe blocks until it has an answer, so it runs on its own thread while this one cancels
    // it.
    auto probing = std::async(std::launch::async, [&] { return probe(m_server.url(FixturePath::stall), std::nullopt, false, handle); });
    // The pause gives the probe time to get going, so that the cancel meets a running engine and
    // not one about to start.
    QThread::msleep(1500);
    handle->cancel();
    // A cancelled probe returns neither JSON nor a message, so a caller does not see the cancel as
    // an error.
    QCOMPARE(probing.get(), ProbeResult{});
    // The clock started before the probe, so after the 1500 ms pause about 2500 ms remain for the
    // cancel to take effect.
    QVERIFY(clock.elapsed() < 4000);
}

QTEST_GUILESS_MAIN(EngineRealProbeTest)
#include "tst_engine_real_probe.moc"
