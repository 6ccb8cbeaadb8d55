// The metadata probe against the fake yt-dlp: what it takes from the output, its messages, and its two
// recoveries.
#include "EngineRunHarness.h"
#include "MetadataProbe.h"
#include "TestEnvironment.h"
#include "VideoDownloadCancellation.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <future>

using namespace enginetest;
using tavrin::test::TestEnvironment;

// Lets a ProbeResult be stored in a QVariant, which addColumn and QFETCH need. The macro has to
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ProbeResult)

namespace {

// Builds a scenario for the fake engine: one step that prints the given lines, then the exit code.
// With an empty list it prints nothing, which gives the silent failure.
QJsonObject run(const QStringList &out, int exit = 0)
{
    return {{"steps", QJsonArray{QJsonObject{{"stdout", QJsonArray::fromStringList(out)}}}}, {"exit", exit}};
}

// A probe document whose 1080p formats have sizes (or not).
QString document(bool sized)
{
    QJsonObject video{{"format_id", "137"}, {"ext", "mp4"}, {"vcodec", "avc1"}, {"acodec", "none"}, {"height", 1080}};
    QJsonObject audio{{"format_id", "140"}, {"ext", "m4a"}, {"vcodec", "none"}, {"acodec", "mp4a"}};
    if (sized) {
        video.insert("filesize", 1000);
        audio.insert("filesize", 100);
    }
    // The id differs between the two variants, so a test can tell from the returned document which
    // launch it came from. The compact form keeps the document on one line, as the probe picks its
    // JSON out of the output line by line.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"id", sized ? "sized" : "bare"},
                                                       {"formats", QJsonArray{video, audio}}})
                                 .toJson(QJsonDocument::Compact));
}

// Ties a scenario to the launch with that number, counting from 1. The object is taken by value,
// so the same scenario can be reused for both launches.
QJsonObject withCall(QJsonObject object, int call)
{
    object.insert("if_call", call);
    return object;
}

} // namespace

// Each test sets up its own fake engine scenario, runs the probe and checks the result, and where
// it matters also the recorded launches. Functions ending in _data feed the test of the same name.
class MetadataProbeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void results_data();
    void results();
    void cancelledBeforeTheLaunch();
    void deadlineCancelsARunningProbe();
    void engineThatCannotStart();
    void playerClientRetry_data();
    void playerClientRetry();
    void publicRetry_data();
    void publicRetry();

private:
    TestEnvironment m_env;
};

void MetadataProbeTest::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so they do not run in a broken
    // environment.
    QVERIFY(m_env.isValid());
}

void MetadataProbeTest::results_data()
{
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<ProbeResult>("expected");
    using R = ProbeResult;

    // Two lines hold JSON and the second is expected, although a line of plain text follows it.
    QTest::newRow("json among other lines")
        << run({"WARNING: a", "{\"id\": \"first\"}", "{\"id\": \"last\"}", "[info] more text"})
        << R{QByteArray("{\"id\": \"last\"}"), std::nullopt};
    // A clean exit without JSON or an error line leaves both fields unset, so callers must cope
    // with a result that has neither a document nor a message.
    QTest::newRow("exit 0 without json") << run({"[info] nothing"}) << R{};
    // The error line becomes the message even though the exit code is 0.
    QTest::newRow("exit 0 with an error line") << run({"ERROR: [generic] Unsupported URL: x"})
                                               << R{std::nullopt, "ERROR: [generic] Unsupported URL: x"};
    // With a failing exit code the JSON printed earlier is dropped and only the message remains.
    QTest::newRow("json ignored on failure") << run({"{\"id\": \"x\"}", "ERROR: broke"}, 1)
                                             << R{std::nullopt, "ERROR: broke"};
    // A recognised failure is reworded: the status 429 is taken out of the line and the rest of
    // the text is discarded.
    QTest::newRow("http status") << run({"ERROR: [generic] x: Unable to download webpage: HTTP Error 429: Too Many"}, 1)
                                 << R{std::nullopt, "The server returned HTTP 429."};
    QTest::newRow("timed out") << run({"ERROR: [generic] x: The read operation timed out"}, 1)
                               << R{std::nullopt, "The video server took too long to respond. Try again."};
    // ERROR only counts at the start of a line. Here it stands inside a warning, so no message
    // results.
    QTest::newRow("error not at the start") << run({"WARNING: retrying after ERROR: x"}, 1) << R{};
    QTest::newRow("silent failure") << run({}, 1) << R{};
    // A traceback has no ERROR line. Its last line, which names the exception, is used instead.
    QTest::newRow("traceback") << run({"Traceback (most recent call last):", "  File \"x\"",
                                       "FileNotFoundError: could not find chrome cookies database"}, 1)
                               << R{std::nullopt, "FileNotFoundError: could not find chrome cookies database"};
    // The raw text is not split into lines beforehand. The JSON sits between a lone carriage
    // return and a CRLF, with a Unicode line separator after it, and must still come out whole.
    QTest::newRow("carriage returns and separators")
        << QJsonObject{{"steps", QJsonArray{QJsonObject{{"raw", "[x] a\r{\"id\": \"cr\"}\r\n\u2028tail\n"}}}}}
        << R{QByteArray("{\"id\": \"cr\"}"), std::nullopt};
}

void MetadataProbeTest::results()
{
    QFETCH(QJsonObject, scenario);
    QFETCH(ProbeResult, expected);
    // The scenario has to be in place before the probe launches the engine, and the object stays
    // alive until the test ends.
    FakeEngineSetup fake(scenario);
    const ProbeResult result = runMetadataProbe(TestEnvironment::fakeYtDlp(), "https://example.com/v", std::nullopt,
                                                false, nullptr, {});
    QCOMPARE(result.json, expected.json);
    QCOMPARE(result.message, expected.message);
}

void MetadataProbeTest::cancelledBeforeTheLaunch()
{
    FakeEngineSetup fake(run({"{\"id\": \"x\"}"}));
    auto handle = std::make_shared<VideoDownloadCancellation>();
    handle->cancel();
    // The scenario would deliver JSON, so an empty result can only come from the cancelled handle.
    // The empty list of runs then shows that the engine was not launched at all.
    QCOMPARE(runMetadataProbe(TestEnvironment::fakeYtDlp(), "https://e/v", std::nullopt, false, handle, {}), ProbeResult{});
    QVERIFY(fake.runs().isEmpty());
}

void MetadataProbeTest::deadlineCancelsARunningProbe()
{
    // The JSON is printed before the long steps start, so the test also proves that output
    // received before a cancellation is not returned.
    FakeEngineSetup fake({{"steps", QJsonArray{QJsonObject{{"stdout", "{\"id\": \"early\"}"}},
                                                QJsonObject{{"child", 60}}, QJsonObject{{"sleep", 60}}}}});
    auto handle = std::make_shared<VideoDownloadCancellation>();
    QElapsedTimer clock;
    clock.start();
    // The probe blocks its caller, so it runs on a second thread while this one cancels. The
    // lambda captures by reference, which holds because get() below waits for it before the locals
    // go away.
    auto probing = std::async(std::launch::async, [&] {
        return runMetadataProbe(TestEnvironment::fakeYtDlp(), "https://e/v", std::nullopt, false, handle, {});
    });
    // Leaves the engine time to start and print, so that the cancellation meets a running process
    // and not a pending launch.
    QThread::msleep(500);
    handle->cancel(); // what a caller's deadline does
    QCOMPARE(probing.get(), ProbeResult{});
    // The engine would sleep for 60 seconds. Finishing within 5 shows that the probe did not wait
    // for it or its child.
    QVERIFY(clock.elapsed() < 5000);
}

void MetadataProbeTest::engineThatCannotStart()
{
    const ProbeResult result = runMetadataProbe(m_env.path("missing/yt-dlp"), "https://e/v", std::nullopt, false, nullptr, {});
    QVERIFY(!result.json);
    // Only the start of the text is checked. value_or keeps the failure output valid when there is
    // no message.
    QVERIFY2(result.message && result.message->startsWith("Could not start "), qPrintable(result.message.value_or("")));
}

void MetadataProbeTest::playerClientRetry_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QJsonObject>("first");
    // What a second launch would answer. It is also filled in for rows that expect one run, so an
    // unwanted retry would show up in the result as well as in the count.
    QTest::addColumn<QJsonObject>("second");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("json"); // id of the document returned, or "" for none
    QTest::addColumn<QString>("message");

    const QString yt = "https://www.youtube.com/watch?v=abc";
    const QJsonObject sized = run({document(true)});
    const QJsonObject bare = run({document(false)});
    const QJsonObject failed = run({"ERROR: [youtube] abc: Sign in to confirm you're not a bot"}, 1);
    const QJsonObject failedAgain = run({"ERROR: [youtube] abc: HTTP Error 403: Forbidden"}, 1);
    QTest::newRow("sized first: no retry") << yt << false << "1080p MP4" << sized << bare << 1 << "sized" << "";
    // The first document has no file sizes, which is enough to trigger a second launch. That one
    // returns the document with sizes, and it replaces the first.
    QTest::newRow("no size: other clients win") << yt << false << "1080p MP4" << bare << sized << 2 << "sized" << "";
    QTest::newRow("no size either time: first kept") << yt << false << "1080p MP4" << bare << bare << 2 << "bare" << "";
    QTest::newRow("failure: other clients win") << yt << false << "1080p MP4" << failed << bare << 2 << "bare" << "";
    // The second launch fails with a 403, yet the sign-in error of the first is what the user gets
    // to see.
    QTest::newRow("both fail: first message")
        << yt << false << "1080p MP4" << failed << failedAgain << 2 << ""
        << "ERROR: [youtube] abc: Sign in to confirm you're not a bot";
    // A flat listing that returned a document is accepted without sizes, so there is no second
    // launch.
    QTest::newRow("flat playlist that worked") << yt << true << "1080p MP4" << bare << sized << 1 << "bare" << "";
    QTest::newRow("no preset") << yt << false << "" << failed << sized << 1 << ""
                               << "ERROR: [youtube] abc: Sign in to confirm you're not a bot";
    // The link decides, not the output: the error text mentions youtube, but the link is to
    // another site and no retry follows.
    QTest::newRow("other site") << "https://vimeo.com/1" << false << "1080p MP4" << failed << sized << 1 << ""
                                << "ERROR: [youtube] abc: Sign in to confirm you're not a bot";
}

void MetadataProbeTest::playerClientRetry()
{
    QFETCH(QString, link);
    QFETCH(bool, flat);
    QFETCH(QString, preset);
    QFETCH(QJsonObject, first);
    QFETCH(QJsonObject, second);
    QFETCH(int, runs);
    QFETCH(QString, json);
    QFETCH(QString, message);
    FakeEngineSetup fake({{"cases", QJsonArray{withCall(first, 1), withCall(second, 2)}}});
    const ProbeResult result =
        probeWithFallbacks(TestEnvironment::fakeYtDlp(), link, std::nullopt, flat, nullptr,
                           {"--cookies", "/x/transfer.txt"}, preset.isEmpty() ? std::nullopt : std::optional(preset));
    const QList<QStringList> calls = fake.runs();
    QCOMPARE(calls.size(), runs);
    // The second launch must drop the cookies passed in above and name the player clients. The
    // check on runs also guards calls[1], which does not exist after a single launch.
    if (runs == 2) {
        QVERIFY(!calls[1].contains("--cookies"));
        // Takes the option and the argument right after it, so the two must be adjacent and in
        // this order.
        QCOMPARE(calls[1].mid(calls[1].indexOf("--extractor-args"), 2),
                 QStringList({"--extractor-args", "youtube:player_client=android,web"}));
    }
    // A missing document reads as an empty string, which is how the table writes "none".
    QCOMPARE(result.json ? QJsonDocument::fromJson(*result.json).object().value("id").toString() : QString(), json);
    QCOMPARE(result.message.value_or(QString()), message);
}

void MetadataProbeTest::publicRetry_data()
{
    QTest::addColumn<QJsonObject>("second");
    QTest::addColumn<bool>("found");
    QTest::newRow("public probe works") << run({document(true)}) << true;
    QTest::newRow("public probe fails") << run({"ERROR: Private video. Sign in"}, 1) << false;
}

void MetadataProbeTest::publicRetry()
{
    QFETCH(QJsonObject, second);
    QFETCH(bool, found);
    // The first launch fails because the browser's cookies cannot be read, which is the case that
    // leads to a retry without them.
    const QJsonObject refused = run({"ERROR: could not copy Chrome cookie database: Permission denied"}, 1);
    FakeEngineSetup fake({{"cases", QJsonArray{withCall(refused, 1), withCall(second, 2)}}});
    const ProbeResult result = probeWithFallbacks(TestEnvironment::fakeYtDlp(), "https://example.com/v", 3, false,
                                                  nullptr, {"--cookies-from-browser", "chrome"}, std::nullopt);
    QCOMPARE(result.json.has_value(), found);
    // When the public attempt fails too, a fixed text replaces both engine errors.
    if (!found)
        QCOMPARE(result.message, std::optional(publicRetryFailedText));
    const QList<QStringList> calls = fake.runs();
    QCOMPARE(calls.size(), 2);
    QVERIFY(!calls[1].contains("--cookies-from-browser"));
    // The retry must still ask for playlist item 3. Losing the number along with the cookie
    // options would probe the wrong video.
    QCOMPARE(calls[1][calls[1].indexOf("--playlist-items") + 1], QString("3"));
}

QTEST_GUILESS_MAIN(MetadataProbeTest)
#include "tst_metadata_probe.moc"
