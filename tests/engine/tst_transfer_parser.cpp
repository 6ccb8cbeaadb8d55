#include "TransferMarkerLine.h"
#include "VideoOverallProgress.h"
#include "VideoTransferMetadata.h"

#include <QtTest>

using Ingested = VideoOverallProgress::Ingested;
Q_DECLARE_METATYPE(VideoOverallProgress::Ingested)

namespace {

QString progressLine(const QString &id, const QString &format, const QString &json)
{
    return QStringLiteral("ZELTRA_PROGRESS:%1|%2|%3").arg(id, format, json);
}

QString downloading(double downloaded, const QString &extra = {})
{
    return QStringLiteral(R"({"status": "downloading", "downloaded_bytes": %1%2})").arg(downloaded).arg(extra);
}

// A run that planned abc as streams 137 (1000 bytes) and 140 (size unknown).
VideoOverallProgress planned(std::optional<double> estimate = std::nullopt, bool accepts = false)
{
    VideoOverallProgress p(estimate, accepts);
    p.ingest(uR"(ZELTRA_PLAN:abc|137+140|NA|[{"format_id":"137","filesize":1000},{"format_id":"140","filesize":null}])");
    return p;
}

} // namespace

class TransferParserTest : public QObject {
    Q_OBJECT
private slots:
    void planLines();
    void planFieldFour_data();
    void planFieldFour();
    void progressBytes();
    void progressTotals();
    void combinedAdoption();
    void directAdoption();
    void fragmentFilesAndStatus_data();
    void fragmentFilesAndStatus();
    void fragmentIndexes();
    void finishingTheLastStream();
    void fragmentCounterLines();
    void postProcessingLines();
    void highWaterNeverDrops();
    void untrustedLinesChangeNothing_data();
    void untrustedLinesChangeNothing();
    void metadata_data();
    void metadata();
    void regexMatch();
};

void TransferParserTest::planLines()
{
    VideoOverallProgress p = planned();
    QCOMPARE(p.mediaID, QStringLiteral("abc"));
    QCOMPARE(p.combinedFormat, QStringLiteral("137+140"));
    QCOMPARE(p.streams.keys(), QStringList({"137", "140"}));
    QCOMPARE(p.streams["137"].total.value_or(-1), 1000.0);
    QVERIFY(!p.streams["140"].total);

    // Three fields: nothing, and the streams stay.
    const VideoOverallProgress before = p;
    QCOMPARE(p.ingest(u"ZELTRA_PLAN:abc|137|NA"), Ingested::nothing);
    QCOMPARE(p, before);

    // A second plan starts afresh but keeps what was already shown.
    VideoOverallProgress held = planned(5000);
    held.ingest(progressLine("abc", "137", downloading(1000)));
    held.ingest(progressLine("abc", "137", R"({"status": "finished", "downloaded_bytes": 1000})"));
    held.fragmentFraction = 0.1;
    const double shown = *held.fraction();
    QCOMPARE(held.ingest(u"ZELTRA_PLAN:def|22|NA|{}"), Ingested::plan);
    QCOMPARE(held.mediaID, QStringLiteral("def"));
    QCOMPARE(held.streams.keys(), QStringList({"22"}));
    QVERIFY(!held.finished);
    QVERIFY(!held.speed);
    QCOMPARE(held.fragmentFraction, 0.1);
    QCOMPARE(*held.fraction(), shown);

    // Without an estimate the fraction follows the new streams and may drop.
    VideoOverallProgress plain = planned();
    plain.ingest(progressLine("abc", "137", downloading(800)));
    plain.ingest(progressLine("abc", "140", downloading(0, R"(, "total_bytes": 1000)")));
    QCOMPARE(*plain.fraction(), 0.4);
    plain.ingest(u"ZELTRA_PLAN:def|22|NA|{}");
    QCOMPARE(*plain.fraction(), 0.0);
}

void TransferParserTest::planFieldFour_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<double>>("totals"); // -1: none
    QTest::addColumn<QList<bool>>("approximate");

    QTest::newRow("field 4 not JSON, size 5000") << "ZELTRA_PLAN:abc|22|5000|NA" << false << QStringList{"22"}
                                                 << QList<double>{5000} << QList<bool>{false};
    QTest::newRow("single format prints {}") << "ZELTRA_PLAN:abc|mp4|NA|{}" << false << QStringList{"mp4"}
                                             << QList<double>{-1} << QList<bool>{false};
    QTest::newRow("spaced JSON, omitted sizes") << R"(ZELTRA_PLAN:abc|0+1|NA|[{"format_id": "0"}, {"format_id": "1"}])"
                                                << false << QStringList{"0", "1"} << QList<double>{-1, -1}
                                                << QList<bool>{false, false};
    const QString approx = R"(ZELTRA_PLAN:abc|1+2|NA|[{"format_id":"1","filesize_approx":700},{"format_id":"2","filesize":50,"filesize_approx":60}])";
    QTest::newRow("approximate sizes ignored") << approx << false << QStringList{"1", "2"} << QList<double>{-1, 50}
                                               << QList<bool>{false, false};
    QTest::newRow("approximate sizes accepted") << approx << true << QStringList{"1", "2"} << QList<double>{700, 50}
                                                << QList<bool>{true, false};
    QTest::newRow("later duplicate wins") << R"(ZELTRA_PLAN:abc|1|NA|[{"format_id":"1","filesize":5},{"format_id":"1","filesize":9}])"
                                          << false << QStringList{"1"} << QList<double>{9} << QList<bool>{false};
    QTest::newRow("elements without a text id are skipped")
        << R"(ZELTRA_PLAN:abc|1+2|NA|[{"format_id":1,"filesize":5},{"format_id":"2","filesize":9}])" << false
        << QStringList{"2"} << QList<double>{9} << QList<bool>{false};
    QTest::newRow("no usable element: whole format") << R"(ZELTRA_PLAN:abc|1+2|300|[{"filesize":5}])" << false
                                                     << QStringList{"1+2"} << QList<double>{300} << QList<bool>{false};
    QTest::newRow("not only objects: whole format") << R"(ZELTRA_PLAN:abc|1+2|NA|[{"format_id":"1"}, 7])" << false
                                                    << QStringList{"1+2"} << QList<double>{-1} << QList<bool>{false};
    QTest::newRow("bad sizes") << R"(ZELTRA_PLAN:abc|1+2+3|NA|[{"format_id":"1","filesize":-4},{"format_id":"2","filesize":0},{"format_id":"3","filesize":"9"}])"
                               << false << QStringList{"1", "2", "3"} << QList<double>{-1, -1, -1}
                               << QList<bool>{false, false, false};
    QTest::newRow("size of 1e300 is out of range") << "ZELTRA_PLAN:abc|22|1e300|x" << false << QStringList{"22"}
                                                   << QList<double>{-1} << QList<bool>{false};
    QTest::newRow("empty fields are fields") << "ZELTRA_PLAN:|||" << false << QStringList{""} << QList<double>{-1}
                                             << QList<bool>{false};
}

void TransferParserTest::planFieldFour()
{
    QFETCH(QString, line);
    QFETCH(bool, accepts);
    QFETCH(QStringList, formats);
    QFETCH(QList<double>, totals);
    QFETCH(QList<bool>, approximate);
    VideoOverallProgress p(std::nullopt, accepts);
    QCOMPARE(p.ingest(line), Ingested::plan);
    QCOMPARE(p.streams.keys(), formats);
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const auto &s = p.streams[formats[i]];
        QCOMPARE(s.total.value_or(-1), totals[i]);
        QCOMPARE(s.approximate, approximate[i]);
        QCOMPARE(s.received, 0.0);
        QVERIFY(!s.finished);
    }
}

void TransferParserTest::progressBytes()
{
    VideoOverallProgress p = planned();
    QCOMPARE(p.ingest(progressLine("xyz", "137", downloading(10))), Ingested::nothing); // another media id
    QCOMPARE(p.ingest(progressLine("abc", "999", downloading(10))), Ingested::nothing); // not a planned stream

    QCOMPARE(p.ingest(progressLine("abc", "137", downloading(800, R"(, "speed": 2000)"))), Ingested::progress);
    QCOMPARE(p.streams["137"].received, 800.0);
    QCOMPARE(p.speed.value_or(-1), 2000.0);
    QCOMPARE(p.ingest(progressLine("abc", "137", downloading(500))), Ingested::nothing); // backwards
    QCOMPARE(p.streams["137"].received, 800.0);
    QCOMPARE(p.speed.value_or(-1), 2000.0);
    QCOMPARE(p.ingest(progressLine("abc", "137", R"({"status": "downloading"})")), Ingested::nothing);

    // A finished report is taken even below the previous count.
    QCOMPARE(p.ingest(progressLine("abc", "137", R"({"status": "finished", "downloaded_bytes": 500})")),
             Ingested::progress);
    QCOMPARE(p.streams["137"].received, 500.0);
    QCOMPARE(p.streams["137"].total.value_or(-1), 500.0);
    QVERIFY(p.streams["137"].finished);
    QVERIFY(!p.speed);
    QCOMPARE(p.ingest(progressLine("abc", "137", downloading(900))), Ingested::nothing); // stream is done
}

void TransferParserTest::progressTotals()
{
    VideoOverallProgress p = planned();
    p.ingest(progressLine("abc", "140", downloading(1200, R"(, "total_bytes": 1000)")));
    QVERIFY(!p.streams["140"].total); // more than the total: the total is wrong
    p.ingest(progressLine("abc", "140", downloading(1300, R"(, "total_bytes": 4000)")));
    QCOMPARE(p.streams["140"].total.value_or(-1), 4000.0);
    p.ingest(progressLine("abc", "140", downloading(1400, R"(, "total_bytes_estimate": 9000)")));
    QCOMPARE(p.streams["140"].total.value_or(-1), 4000.0); // estimates are not accepted here
    p.ingest(progressLine("abc", "140", downloading(4500)));
    QVERIFY(!p.streams["140"].total); // went past the known total

    VideoOverallProgress accepting = planned(std::nullopt, true);
    accepting.ingest(progressLine("abc", "140", downloading(100, R"(, "total_bytes_estimate": 900)")));
    QCOMPARE(accepting.streams["140"].total.value_or(-1), 900.0);
    QVERIFY(accepting.streams["140"].approximate);
    accepting.ingest(progressLine("abc", "140", downloading(200, R"(, "total_bytes_estimate": 950)")));
    QCOMPARE(accepting.streams["140"].total.value_or(-1), 950.0);
    accepting.ingest(progressLine("abc", "140", downloading(1000, R"(, "total_bytes_estimate": 960)")));
    QVERIFY(!accepting.streams["140"].total);
    // An exact total from the plan is not replaced by an estimate.
    accepting.ingest(progressLine("abc", "137", downloading(100, R"(, "total_bytes_estimate": 5000)")));
    QCOMPARE(accepting.streams["137"].total.value_or(-1), 1000.0);
    QVERIFY(!accepting.streams["137"].approximate);
}

void TransferParserTest::combinedAdoption()
{
    VideoOverallProgress p = planned(9000);
    // The clip run reports the whole format id; nothing was received yet.
    QCOMPARE(p.ingest(progressLine("abc", "137+140", R"({"status": "finished", "downloaded_bytes": 3000})")),
             Ingested::postProcessing);
    QCOMPARE(p.streams.keys(), QStringList({"137+140"}));
    QCOMPARE(p.streams["137+140"].received, 3000.0);

    VideoOverallProgress known(std::nullopt, false);
    known.ingest(uR"(ZELTRA_PLAN:abc|137+140|NA|[{"format_id":"137","filesize":1000},{"format_id":"140","filesize":500}])");
    known.ingest(progressLine("abc", "137+140", downloading(10)));
    QCOMPARE(known.streams.keys(), QStringList({"137+140"}));
    QCOMPARE(known.streams["137+140"].total.value_or(-1), 1500.0);

    VideoOverallProgress estimated = planned(9000); // 140 has no size: the estimate stands in
    estimated.ingest(progressLine("abc", "137+140", downloading(10)));
    QCOMPARE(estimated.streams["137+140"].total.value_or(-1), 9000.0);

    VideoOverallProgress started = planned();
    started.ingest(progressLine("abc", "137", downloading(10)));
    QCOMPARE(started.ingest(progressLine("abc", "137+140", downloading(20))), Ingested::nothing);
    QCOMPARE(started.streams.keys(), QStringList({"137", "140"}));
}

void TransferParserTest::directAdoption()
{
    VideoOverallProgress p(4000, false);
    QCOMPARE(p.ingest(progressLine("direct", "direct", downloading(1000, R"(, "total_bytes": 4000)"))),
             Ingested::progress);
    QCOMPARE(p.mediaID, QStringLiteral("direct"));
    QCOMPARE(p.streams["direct"].received, 1000.0);
    QCOMPARE(*p.fraction(), 0.25);

    VideoOverallProgress after = planned(); // after a plan, "direct" is just another media id
    QCOMPARE(after.ingest(progressLine("direct", "direct", downloading(1))), Ingested::nothing);
}

void TransferParserTest::fragmentFilesAndStatus_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("used");
    QTest::newRow("-Frag12.part") << R"({"status":"downloading","downloaded_bytes":5,"filename":"/t/v.mp4.part-Frag12.part"})" << false;
    QTest::newRow("-Frag12") << R"({"status":"downloading","downloaded_bytes":5,"filename":"/t/v.mp4-Frag12"})" << false;
    QTest::newRow("Frag in the middle") << R"({"status":"downloading","downloaded_bytes":5,"filename":"/t/x-Frag12.mp4"})" << true;
    QTest::newRow("filename not text") << R"({"status":"downloading","downloaded_bytes":5,"filename":7})" << true;
    QTest::newRow("status missing") << R"({"downloaded_bytes":5})" << false;
    QTest::newRow("status error") << R"({"status":"error","downloaded_bytes":5})" << false;
    QTest::newRow("status not text") << R"({"status":1,"downloaded_bytes":5})" << false;
    QTest::newRow("bytes as text") << R"({"status":"downloading","downloaded_bytes":"5"})" << false;
    QTest::newRow("negative bytes") << R"({"status":"downloading","downloaded_bytes":-5})" << false;
    QTest::newRow("huge bytes") << R"({"status":"downloading","downloaded_bytes":1e300})" << false;
    QTest::newRow("overflowing bytes") << R"({"status":"downloading","downloaded_bytes":1e999})" << false;
}

void TransferParserTest::fragmentFilesAndStatus()
{
    QFETCH(QString, json);
    QFETCH(bool, used);
    VideoOverallProgress p = planned();
    QCOMPARE(p.ingest(progressLine("abc", "137", json)), used ? Ingested::progress : Ingested::nothing);
    QCOMPARE(p.streams["137"].received, used ? 5.0 : 0.0);
}

void TransferParserTest::fragmentIndexes()
{
    VideoOverallProgress p(std::nullopt, false);
    p.ingest(u"ZELTRA_PLAN:abc|hls|NA|{}");
    p.ingest(progressLine("abc", "hls", downloading(10, R"(, "fragment_index": 3, "fragment_count": 8)")));
    QCOMPARE(p.streams["hls"].fragments, 3.0);
    QCOMPARE(p.streams["hls"].fragmentCount.value_or(-1), 8.0);
    QCOMPARE(*p.fraction(), 3.0 / 8);
    p.ingest(progressLine("abc", "hls", downloading(20, R"(, "fragment_index": 2, "fragment_count": 8)")));
    QCOMPARE(p.streams["hls"].fragments, 3.0); // highest index seen
    p.ingest(progressLine("abc", "hls", downloading(30, R"(, "fragment_index": 9, "fragment_count": 8)")));
    QCOMPARE(p.streams["hls"].fragments, 3.0); // index above the count is ignored
    QCOMPARE(p.streams["hls"].received, 30.0);
    p.ingest(progressLine("abc", "hls", downloading(40, R"(, "fragment_index": 5, "fragment_count": 0)")));
    QCOMPARE(p.streams["hls"].fragments, 3.0);
    p.ingest(progressLine("abc", "hls", downloading(45, R"(, "fragment_index": 1e300, "fragment_count": 1e308)")));
    QCOMPARE(p.streams["hls"].fragments, 3.0); // out of range
    QCOMPARE(p.streams["hls"].fragmentCount.value_or(-1), 8.0);
    QCOMPARE(p.streams["hls"].received, 45.0);
    QCOMPARE(p.ingest(progressLine("abc", "hls", R"({"status": "finished", "total_bytes": 55})")),
             Ingested::postProcessing);
    QCOMPARE(p.streams["hls"].received, 55.0);
    QCOMPARE(p.streams["hls"].fragments, 8.0);
}

// yt-dlp 2023.03.04 prints no "[Merger]" line: the last planned stream reported finished stands for it.
void TransferParserTest::finishingTheLastStream()
{
    VideoOverallProgress plain = planned();
    QCOMPARE(plain.ingest(progressLine("abc", "137", R"({"status": "finished", "downloaded_bytes": 1000})")),
             Ingested::progress);
    QVERIFY(!plain.finished);
    QCOMPARE(plain.ingest(progressLine("abc", "140", R"({"status": "finished", "downloaded_bytes": 400})")),
             Ingested::postProcessing);
    QVERIFY(plain.finished);
    QCOMPARE(*plain.fraction(), 1.0);
    QCOMPARE(plain.ingest(progressLine("abc", "140", downloading(500))), Ingested::nothing);

    VideoOverallProgress estimated = planned(3000);
    estimated.ingest(progressLine("abc", "137", R"({"status": "finished", "downloaded_bytes": 1000})"));
    QCOMPARE(estimated.ingest(progressLine("abc", "140", R"({"status": "finished"})")), Ingested::postProcessing);
    QVERIFY(!estimated.finished);
    QCOMPARE(estimated.highWater, 0.99);
    QCOMPARE(*estimated.percentText(), QStringLiteral("99.00%"));
}

void TransferParserTest::fragmentCounterLines()
{
    const QString line = "[download]  45.0% of ~10.00MiB at 1.00MiB/s ETA 00:05 (frag 5/10)";
    VideoOverallProgress one(1000, false);
    one.ingest(u"ZELTRA_PLAN:abc|hls|NA|{}");
    QCOMPARE(one.ingest(line), Ingested::progress);
    QCOMPARE(one.fragmentFraction, 0.495);
    QCOMPARE(one.ingest(u"[download] (frag 3/10)"), Ingested::progress);
    QCOMPARE(one.fragmentFraction, 0.495);
    for (const char *bad : {"[download] frag 11/10", "[download] frag 1/0", "[download] frag x/10",
                            "[download] frag 99999999999999999999999/1", "[download] Destination: a"})
        QCOMPARE(one.ingest(QString::fromLatin1(bad)), Ingested::nothing);
    QCOMPARE(one.fragmentFraction, 0.495);

    VideoOverallProgress two = planned(1000);
    QCOMPARE(two.ingest(line), Ingested::nothing);
    VideoOverallProgress none(std::nullopt, false);
    none.ingest(u"ZELTRA_PLAN:abc|hls|NA|{}");
    QCOMPARE(none.ingest(line), Ingested::nothing);
    QCOMPARE(none.fragmentFraction, 0.0);
}

void TransferParserTest::postProcessingLines()
{
    for (const char *tag : {"[Merger] Merging formats into \"a.mp4\"", "[ExtractAudio] Destination: a.mp3",
                            "[EmbedSubtitle] Embedding subtitles", "[VideoRemuxer] Remuxing"}) {
        VideoOverallProgress estimated = planned(5000);
        estimated.ingest(progressLine("abc", "137", downloading(10, R"(, "speed": 7)")));
        QCOMPARE(estimated.ingest(QString::fromLatin1(tag)), Ingested::postProcessing);
        QCOMPARE(estimated.highWater, 0.99);
        QVERIFY(!estimated.finished);
        QVERIFY(!estimated.speed);

        VideoOverallProgress plain = planned();
        QCOMPARE(plain.ingest(QString::fromLatin1(tag)), Ingested::postProcessing);
        QVERIFY(plain.finished);
        QCOMPARE(*plain.fraction(), 1.0);
    }
    VideoOverallProgress p = planned();
    QCOMPARE(p.ingest(u" [Merger] indented"), Ingested::nothing);
    QCOMPARE(p.ingest(u"[merger] lower case"), Ingested::nothing);
}

// Whatever arrives, with an estimate the shown fraction never goes down.
void TransferParserTest::highWaterNeverDrops()
{
    const QStringList lines = {
        "ZELTRA_PLAN:abc|137+140|NA|[{\"format_id\":\"137\",\"filesize\":1000},{\"format_id\":\"140\",\"filesize\":1000}]",
        progressLine("abc", "137", downloading(900)),
        "garbage",
        "ZELTRA_PLAN:abc|22|NA|{}",
        progressLine("abc", "22", downloading(100, R"(, "total_bytes": 5000)")),
        "ZELTRA_PLAN:abc|137|NA|{}",
        "[download] frag 1/100",
        progressLine("abc", "137", downloading(10, R"(, "total_bytes": 100000)")),
        "ERROR: something",
        progressLine("abc", "137", R"({"status": "finished"})"),
    };
    VideoOverallProgress p(2000, false);
    double shown = 0;
    for (const QString &line : lines) {
        p.ingest(line);
        const double now = p.fraction().value_or(0);
        QVERIFY2(now >= shown, qPrintable(line));
        QVERIFY(now <= 0.99);
        shown = now;
    }
    QCOMPARE(shown, 0.99);
}

void TransferParserTest::untrustedLinesChangeNothing_data()
{
    QTest::addColumn<QString>("line");
    const QString bigJunk(1024 * 1024, u'x');
    QString invalidUtf8 = QString::fromUtf8("ZELTRA_PROGRESS:abc|137|{\"status\": \"downloading\", \"downloaded_bytes\": \xff\xfe 5}");
    QTest::newRow("empty") << QString();
    QTest::newRow("prefix only") << "ZELTRA_PROGRESS:";
    QTest::newRow("plan prefix only") << "ZELTRA_PLAN:";
    QTest::newRow("two progress fields") << "ZELTRA_PROGRESS:abc|137";
    QTest::newRow("bad JSON") << progressLine("abc", "137", "{\"status\": \"downloading\", ");
    QTest::newRow("JSON array") << progressLine("abc", "137", "[1, 2]");
    QTest::newRow("JSON number") << progressLine("abc", "137", "5");
    QTest::newRow("megabyte of junk") << bigJunk;
    QTest::newRow("megabyte inside JSON") << progressLine("abc", "137", "{\"status\": \"" + bigJunk + "\"}");
    QTest::newRow("megabyte field") << progressLine("abc", bigJunk, downloading(5));
    QTest::newRow("invalid UTF-8") << invalidUtf8;
    QTest::newRow("NUL characters") << QString::fromLatin1("ZELTRA_PROGRESS:abc|137|\0\0\0", 27);
    QTest::newRow("deep nesting") << progressLine("abc", "137", QString(100000, u'[') + QString(100000, u']'));
    QTest::newRow("lone surrogate") << progressLine("abc", "137", QString(QChar(0xD800)));
}

void TransferParserTest::untrustedLinesChangeNothing()
{
    QFETCH(QString, line);
    VideoOverallProgress p = planned(5000);
    p.ingest(progressLine("abc", "137", downloading(400)));
    p.ingest(u"settle"); // lets the high-water mark catch up with what is shown
    const VideoOverallProgress before = p;
    QCOMPARE(p.ingest(line), Ingested::nothing);
    QCOMPARE(p, before);
}

void TransferParserTest::metadata_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("title");     // "-": none
    QTest::addColumn<QString>("thumbnail"); // "-": none
    QTest::addColumn<double>("duration");   // -1: none

    QTest::newRow("full, spaced") << R"({"title": "A clip", "thumbnail": "https://i.example/t.jpg", "duration": 12.5})"
                                  << true << "A clip" << "https://i.example/t.jpg" << 12.5;
    QTest::newRow("omitted keys") << R"({"title": "single"})" << true << "single" << "-" << -1.0;
    QTest::newRow("nulls") << R"({"title": null, "thumbnail": null, "duration": null})" << true << "-" << "-" << -1.0;
    QTest::newRow("other keys ignored") << R"({"id": 5, "duration": 3})" << true << "-" << "-" << 3.0;
    QTest::newRow("empty title kept as empty") << R"({"title": ""})" << true << "" << "-" << -1.0;
    QTest::newRow("number as title") << R"({"title": 5})" << false << "" << "" << 0.0;
    QTest::newRow("thumbnail not a link") << R"({"thumbnail": "http://exa mple.com/%zz"})" << false << "" << "" << 0.0;
    QTest::newRow("empty thumbnail") << R"({"thumbnail": ""})" << false << "" << "" << 0.0;
    QTest::newRow("thumbnail as number") << R"({"thumbnail": 1})" << false << "" << "" << 0.0;
    QTest::newRow("duration as text") << R"({"duration": "12"})" << false << "" << "" << 0.0;
    QTest::newRow("array") << R"(["title"])" << false << "" << "" << 0.0;
    QTest::newRow("not JSON") << "NA" << false << "" << "" << 0.0;
}

void TransferParserTest::metadata()
{
    QFETCH(QString, json);
    QFETCH(bool, decodes);
    const auto decoded = VideoTransferMetadata::decode(json);
    QCOMPARE(decoded.has_value(), decodes);
    if (!decodes)
        return;
    QFETCH(QString, title);
    QFETCH(QString, thumbnail);
    QFETCH(double, duration);
    QCOMPARE(decoded->title.value_or("-"), title);
    QCOMPARE(decoded->thumbnail ? decoded->thumbnail->toString() : QStringLiteral("-"), thumbnail);
    QCOMPARE(decoded->duration.value_or(-1), duration);
}

void TransferParserTest::regexMatch()
{
    const QRegularExpression two(QStringLiteral("frag ([0-9]+)/([0-9]+)"));
    const auto pair = firstRegexMatch<2>(two, u"[download] x (frag 5/10) (frag 6/10)");
    QVERIFY(pair);
    QCOMPARE((*pair)[0], QStringLiteral("5"));
    QCOMPARE((*pair)[1], QStringLiteral("10"));
    QVERIFY(!firstRegexMatch<2>(two, u"[download] nothing"));

    const QString text = QStringLiteral("aaa id=77 bbb id=88");
    const auto one = firstRegexMatch<1>(QRegularExpression("id=([0-9]+)"), QStringView(text).mid(10));
    QCOMPARE(one.value_or(std::array<QString, 1>{})[0], QStringLiteral("88"));

    QVERIFY(!firstRegexMatch<1>(QRegularExpression("(unclosed"), u"(unclosed"));
    QVERIFY(!firstRegexMatch<2>(QRegularExpression("(one) group"), u"one group"));
}

QTEST_GUILESS_MAIN(TransferParserTest)
#include "tst_transfer_parser.moc"
