#include "VideoCloudDevice.h"
#include "VideoCloudHTTPClient.h"
#include "VideoCloudJson.h"
#include "VideoCloudRecords.h"
#include "VideoLoginDevice.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace VideoCloudJson;

namespace {

const QString missing = VideoCloudError::missingValue().description();
const QString badFormat = VideoCloudError::wrongFormat().description();

VideoCloudItem sampleItem()
{
    VideoCloudItem item;
    item.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    item.title = QStringLiteral("Ein Video – 北京 🎬");
    item.source = QUrl(QStringLiteral("https://www.example.com/watch?v=abc&t=1"));
    item.thumbnail = QUrl(QStringLiteral("https://img.example.com/t/abc.jpg"));
    item.format = QStringLiteral("Best MP4");
    item.bytes = 123456789012;
    item.downloadedAt = QStringLiteral("2026-03-01T08:15:00Z");
    return item;
}

QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Decodes json as the named record and reports the outcome as (ok, description).
std::pair<bool, QString> decodeAs(const QString &type, const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue value = document.isObject() ? QJsonValue(document.object())
                             : document.isArray() ? QJsonValue(document.array())
                                                  : QJsonValue();
    const auto outcome = [](const auto &result) {
        return std::make_pair(result.ok(), result.ok() ? QString() : result.error().description());
    };
    if (type == QLatin1String("item"))
        return outcome(VideoCloudItem::fromJson(value));
    if (type == QLatin1String("user"))
        return outcome(VideoCloudUser::fromJson(value));
    if (type == QLatin1String("auth"))
        return outcome(VideoCloudAuthReply::fromJson(value));
    if (type == QLatin1String("sync"))
        return outcome(VideoCloudSyncReply::fromJson(value));
    if (type == QLatin1String("partition"))
        return outcome(VideoCloudPartition::fromJson(value));
    if (type == QLatin1String("disk"))
        return outcome(VideoCloudDiskState::fromJson(value));
    if (type == QLatin1String("ticket"))
        return outcome(VideoAccountSupportTicket::fromJson(value));
    if (type == QLatin1String("device"))
        return outcome(VideoLoginDevice::fromJson(value));
    qFatal("unknown record type");
}

const QByteArray itemJson =
    R"({"i":"6f9619ff-8b86-d011-b42d-00cf4fc964ff","t":"T","u":"https://e.example/v","f":"MP4","b":5,"d":"2026-03-01T08:15:00Z"})";

QByteArray replaced(QByteArray json, const QByteArray &from, const QByteArray &to)
{
    return json.replace(from, to);
}

} // namespace

class CloudRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void itemWireForm();
    void recordsRoundTrip();
    void decoding_data();
    void decoding();
    void sourceURL_data();
    void sourceURL();
    void sha256Hex_data();
    void sha256Hex();
    void errorDescriptions();
    void internetDates_data();
    void internetDates();
    void wireTicketFromService_data();
    void wireTicketFromService();
    void wireTicketToService();
    void headerValues_data();
    void headerValues();
    void modelIdentifier_data();
    void modelIdentifier();
    void deviceIdentity();
};

void CloudRecordsTest::itemWireForm()
{
    VideoCloudItem item = sampleItem();
    QJsonObject json = item.toJson();
    QCOMPARE(QStringList(json.keys()), (QStringList{"b", "d", "f", "h", "i", "t", "u"}));
    QCOMPARE(json.value("i").toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    QCOMPARE(json.value("b").toInteger(), 123456789012);
    item.thumbnail.reset();
    json = item.toJson();
    QVERIFY(!json.contains("h"));
}

void CloudRecordsTest::recordsRoundTrip()
{
    VideoCloudItem plain = sampleItem();
    plain.thumbnail.reset();
    plain.bytes = std::numeric_limits<qint64>::max();
    VideoCloudItem negative = sampleItem();
    negative.bytes = std::numeric_limits<qint64>::min();
    for (const VideoCloudItem &item : {sampleItem(), plain, negative}) {
        const auto back = VideoCloudItem::fromJson(parsed(compact(item.toJson())));
        QVERIFY(back.ok());
        QCOMPARE(back.value(), item);
    }

    VideoCloudPartition partition;
    partition.pending = {sampleItem()};
    partition.items = {plain, negative};
    partition.totalCount = 2;
    partition.totalBytes = -1;
    VideoCloudPartition synced = partition;
    synced.lastSync = QStringLiteral("2026-03-01T08:15:00.123Z");
    VideoCloudDiskState state;
    state.partitions.insert(QStringLiteral("user-1"), partition);
    state.partitions.insert(QStringLiteral("user-2"), synced);
    state.partitions.insert(QString(), VideoCloudPartition());
    for (const std::optional<VideoCloudUser> &user :
         {std::optional<VideoCloudUser>(), std::optional<VideoCloudUser>({"user-2", "Ana", "ana@example.com"})}) {
        state.user = user;
        const QJsonObject json = state.toJson();
        QCOMPARE(json.contains("user"), user.has_value());
        QVERIFY(!json.value("partitions").toObject().value("user-1").toObject().contains("lastSync"));
        const auto back = VideoCloudDiskState::fromJson(parsed(compact(json)));
        QVERIFY(back.ok());
        QCOMPARE(back.value(), state);
    }

    VideoCloudSyncReply reply;
    reply.user = {"u", "N", "e@example.com"};
    reply.items = {sampleItem()};
    reply.accepted = {QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff")};
    reply.totalCount = 1;
    reply.totalBytes = 123456789012;
    reply.syncedAt = QStringLiteral("2026-03-01T08:15:00Z");
    for (const auto &cursor : {std::optional<QString>(), std::optional<QString>("c+/=&")}) {
        reply.nextCursor = cursor;
        const auto back = VideoCloudSyncReply::fromJson(parsed(compact(reply.toJson())));
        QVERIFY(back.ok());
        QCOMPARE(back.value(), reply);
    }

    VideoAccountSupportTicket ticket;
    ticket.id = QUuid::createUuid();
    ticket.title = QStringLiteral("Help");
    ticket.sentAt = 794045700.25;
    ticket.preview = QStringLiteral("Preview");
    ticket.email = QStringLiteral("a@example.com");
    ticket.photoCount = 3;
    for (const auto &message : {std::optional<QString>(), std::optional<QString>("Full text")}) {
        ticket.message = message;
        const QJsonObject json = ticket.toJson();
        QCOMPARE(json.contains("message"), message.has_value());
        QCOMPARE(json.value("sentAt").toDouble(), 794045700.25);
        const auto back = VideoAccountSupportTicket::fromJson(parsed(compact(json)));
        QVERIFY(back.ok());
        QCOMPARE(back.value(), ticket);
    }
}

void CloudRecordsTest::decoding_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("failure");

    const QByteArray item = itemJson;
    QTest::newRow("item, lower-case id") << "item" << item << true << QString();
    QTest::newRow("item without h") << "item" << item << true << QString();
    QTest::newRow("item, h null") << "item" << replaced(item, "\"b\":5", "\"b\":5,\"h\":null") << true << QString();
    QTest::newRow("item, unknown key") << "item" << replaced(item, "\"b\":5", "\"b\":5,\"zz\":[1]") << true << QString();
    QTest::newRow("item, 1e3 bytes") << "item" << replaced(item, "\"b\":5", "\"b\":1e3") << true << QString();
    QTest::newRow("item without u") << "item" << replaced(item, "\"u\":\"https://e.example/v\",", "") << false << missing;
    QTest::newRow("item without i") << "item" << replaced(item, "\"i\":\"6f9619ff-8b86-d011-b42d-00cf4fc964ff\",", "")
                                    << false << missing;
    QTest::newRow("item, t null") << "item" << replaced(item, "\"t\":\"T\"", "\"t\":null") << false << missing;
    QTest::newRow("item, t number") << "item" << replaced(item, "\"t\":\"T\"", "\"t\":7") << false << badFormat;
    QTest::newRow("item, b text") << "item" << replaced(item, "\"b\":5", "\"b\":\"5\"") << false << badFormat;
    QTest::newRow("item, b fraction") << "item" << replaced(item, "\"b\":5", "\"b\":1.5") << false << badFormat;
    QTest::newRow("item, b 2^63") << "item" << replaced(item, "\"b\":5", "\"b\":9223372036854775808") << false
                                  << badFormat;
    QTest::newRow("item, b 1e30") << "item" << replaced(item, "\"b\":5", "\"b\":1e30") << false << badFormat;
    QTest::newRow("item, b huge exponent") << "item" << replaced(item, "\"b\":5", "\"b\":1e400") << false << badFormat;
    QTest::newRow("item, id with braces")
        << "item" << replaced(item, "\"6f9619ff-8b86-d011-b42d-00cf4fc964ff\"", "\"{6f9619ff-8b86-d011-b42d-00cf4fc964ff}\"")
        << false << badFormat;
    QTest::newRow("item, id not a uuid") << "item" << replaced(item, "6f9619ff-8b86", "zz9619ff-8b86") << false
                                         << badFormat;
    QTest::newRow("item, empty link") << "item" << replaced(item, "https://e.example/v", "") << false << badFormat;
    QTest::newRow("item, link with space") << "item" << replaced(item, "https://e.example/v", "https://e.example/a b")
                                           << false << badFormat;
    QTest::newRow("item, h number") << "item" << replaced(item, "\"b\":5", "\"b\":5,\"h\":5") << false << badFormat;
    QTest::newRow("item is an array") << "item" << QByteArray("[1,2]") << false << badFormat;

    QTest::newRow("user") << "user" << QByteArray(R"({"id":"1","name":"","email":"e"})") << true << QString();
    QTest::newRow("user without email") << "user" << QByteArray(R"({"id":"1","name":"n"})") << false << missing;
    QTest::newRow("user, id number") << "user" << QByteArray(R"({"id":1,"name":"n","email":"e"})") << false << badFormat;

    QTest::newRow("auth") << "auth" << QByteArray(R"({"token":"t","user":{"id":"1","name":"n","email":"e"},"expiresAt":"x"})")
                          << true << QString();
    QTest::newRow("auth without expiresAt") << "auth" << QByteArray(R"({"token":"t","user":{"id":"1","name":"n","email":"e"}})")
                                            << false << missing;
    QTest::newRow("auth, user text") << "auth" << QByteArray(R"({"token":"t","user":"1","expiresAt":"x"})") << false
                                     << badFormat;
    QTest::newRow("auth, user incomplete") << "auth" << QByteArray(R"({"token":"t","user":{"id":"1"},"expiresAt":"x"})")
                                           << false << missing;

    const QByteArray sync = R"({"user":{"id":"1","name":"n","email":"e"},"items":[],"accepted":[],"totalCount":0,"totalBytes":0,"syncedAt":"s"})";
    QTest::newRow("sync, no cursor") << "sync" << sync << true << QString();
    QTest::newRow("sync, accepted number") << "sync" << replaced(sync, "\"accepted\":[]", "\"accepted\":[1]") << false
                                           << badFormat;
    QTest::newRow("sync, one bad item") << "sync" << replaced(sync, "\"items\":[]", "\"items\":[" + itemJson + ",{}]")
                                        << false << missing;
    QTest::newRow("sync, totalCount huge") << "sync" << replaced(sync, "\"totalCount\":0", "\"totalCount\":1e19") << false
                                           << badFormat;
    QTest::newRow("sync, cursor number") << "sync" << replaced(sync, "\"syncedAt\"", "\"nextCursor\":5,\"syncedAt\"")
                                         << false << badFormat;

    const QByteArray partition = R"({"pending":[],"items":[],"totalCount":0,"totalBytes":0})";
    QTest::newRow("partition without lastSync") << "partition" << partition << true << QString();
    QTest::newRow("partition without pending") << "partition" << replaced(partition, "\"pending\":[],", "") << false
                                               << missing;
    QTest::newRow("partition without items") << "partition" << replaced(partition, "\"items\":[],", "") << false
                                             << missing;
    QTest::newRow("partition, pending object") << "partition" << replaced(partition, "\"pending\":[]", "\"pending\":{}")
                                               << false << badFormat;

    QTest::newRow("disk without user") << "disk" << QByteArray(R"({"partitions":{}})") << true << QString();
    QTest::newRow("disk, user null") << "disk" << QByteArray(R"({"user":null,"partitions":{}})") << true << QString();
    QTest::newRow("disk without partitions") << "disk" << QByteArray(R"({"user":{"id":"1","name":"n","email":"e"}})")
                                             << false << missing;
    QTest::newRow("disk, partitions array") << "disk" << QByteArray(R"({"partitions":[]})") << false << badFormat;
    QTest::newRow("disk, bad partition") << "disk" << QByteArray(R"({"partitions":{"a":{"pending":[]}}})") << false
                                         << missing;

    const QByteArray ticket =
        R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":"t","sentAt":794045700.5,"preview":"p","email":"e","photoCount":0})";
    QTest::newRow("ticket without message") << "ticket" << ticket << true << QString();
    QTest::newRow("ticket, sentAt text") << "ticket" << replaced(ticket, "794045700.5", "\"2026-03-01T08:15:00Z\"")
                                         << false << badFormat;
    QTest::newRow("ticket, photoCount fraction") << "ticket" << replaced(ticket, "\"photoCount\":0", "\"photoCount\":0.5")
                                                 << false << badFormat;

    const QByteArray device =
        R"({"id":"d1","device":"Mac14,2","platform":"macOS","location":"Berlin","loginAt":"2026-03-01T08:15:00.250Z","current":true})";
    QTest::newRow("device") << "device" << device << true << QString();
    QTest::newRow("device, optional members")
        << "device"
        << replaced(device, "\"current\":true",
                    "\"current\":false,\"maskedIP\":\"1.2.3.0\",\"lastSeen\":\"2026-03-01T09:00:00.000+01:00\","
                    "\"provider\":\"password\",\"active\":false")
        << true << QString();
    QTest::newRow("device, loginAt without fraction")
        << "device" << replaced(device, "08:15:00.250Z", "08:15:00Z") << false << VideoCloudText::invalidLoginDate;
    QTest::newRow("device, lastSeen not a date")
        << "device" << replaced(device, "\"current\":true", "\"current\":true,\"lastSeen\":\"yesterday\"") << false
        << VideoCloudText::invalidLoginDate;
    QTest::newRow("device, loginAt number") << "device" << replaced(device, "\"2026-03-01T08:15:00.250Z\"", "5") << false
                                            << badFormat;
    QTest::newRow("device without current") << "device" << replaced(device, ",\"current\":true", "") << false << missing;
    QTest::newRow("device, active text") << "device" << replaced(device, "\"current\":true", "\"current\":true,\"active\":\"no\"")
                                         << false << badFormat;
}

void CloudRecordsTest::decoding()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, failure);
    const auto [decoded, description] = decodeAs(type, json);
    QCOMPARE(decoded, ok);
    QCOMPARE(description, failure);
}

void CloudRecordsTest::sourceURL_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    const QString base = QStringLiteral("https://www.example.com/");
    QTest::newRow("2048 characters") << base + QString(2048 - base.size(), QLatin1Char('a')) << true;
    QTest::newRow("2049 characters") << base + QString(2049 - base.size(), QLatin1Char('a')) << false;
    // Decomposed letters: two UTF-16 units, one user-perceived character each.
    const QString accent = QStringLiteral("e\u0301");
    QTest::newRow("2048 perceived, more units") << base + accent.repeated(2048 - base.size()) << true;
    QTest::newRow("2049 perceived, more units") << base + accent.repeated(2049 - base.size()) << false;
    QTest::newRow("http") << "http://example.com/video" << true;
    QTest::newRow("upper-case scheme") << "HTTP://example.com/video" << true;
    QTest::newRow("mixed-case scheme") << "Https://example.com/video?list=1#t=3" << true;
    QTest::newRow("ip literal and port") << "https://[::1]:8443/x" << true;
    QTest::newRow("ftp") << "ftp://example.com/file.mp4" << false;
    QTest::newRow("mailto") << "mailto:someone@example.com" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("user") << "https://user@example.com/video" << false;
    QTest::newRow("user and password") << "https://user:secret@example.com/video" << false;
    QTest::newRow("empty user") << "https://@example.com/video" << false;
    QTest::newRow("at sign in path") << "https://example.com/@channel/video" << true;
    QTest::newRow("bare path") << "/watch?v=1" << false;
    QTest::newRow("no scheme") << "example.com/watch" << false;
    QTest::newRow("no host") << "https:///watch" << false;
    QTest::newRow("space in host") << "https://exa mple.com/" << false;
    QTest::newRow("bad escape") << "https://example.com/%zz" << false;
    QTest::newRow("empty") << "" << false;
}

void CloudRecordsTest::sourceURL()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const auto url = cloudItemSourceURL(text);
    QCOMPARE(url.has_value(), accepted);
    if (url)
        QCOMPARE(*url, QUrl(text, QUrl::StrictMode));
}

void CloudRecordsTest::sha256Hex_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << QByteArray("abc") << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3) << QString();
}

void CloudRecordsTest::sha256Hex()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, digest);
    const QString result = ::sha256Hex(input);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(result).hasMatch());
    if (!digest.isEmpty())
        QCOMPARE(result, digest);
}

void CloudRecordsTest::errorDescriptions()
{
    const QDateTime past = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    const QDateTime future = QDateTime::currentDateTimeUtc().addDays(3);
    QCOMPARE(VideoCloudError::lockout(past).description(), QStringLiteral("Something is wrong"));
    QCOMPARE(VideoCloudError::lockout(future).description(), QStringLiteral("Something is wrong"));
    QCOMPARE(VideoCloudError::lockout(future).retryAt(), future);
    QCOMPARE(VideoCloudError::failure(QStringLiteral("Own text.")).description(), QStringLiteral("Own text."));
    QVERIFY(VideoCloudError::unauthorized().is(VideoCloudError::Kind::Unauthorized));
    QVERIFY(!VideoCloudError::unauthorized().description().isEmpty());
    QVERIFY(VideoCloudError::mfaRequired().is(VideoCloudError::Kind::MFARequired));
}

void CloudRecordsTest::internetDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fraction");
    QTest::addColumn<qint64>("msecs"); // -1: rejected

    const qint64 base = QDateTime(QDate(2026, 3, 1), QTime(8, 15), QTimeZone::utc()).toMSecsSinceEpoch();
    QTest::newRow("whole seconds") << "2026-03-01T08:15:00Z" << false << base;
    QTest::newRow("whole seconds, fraction asked") << "2026-03-01T08:15:00Z" << true << qint64(-1);
    QTest::newRow("fraction") << "2026-03-01T08:15:00.250Z" << true << base + 250;
    QTest::newRow("one fraction digit") << "2026-03-01T08:15:00.5Z" << true << base + 500;
    QTest::newRow("long fraction") << "2026-03-01T08:15:00.1239999Z" << true << base + 123;
    QTest::newRow("fraction not asked") << "2026-03-01T08:15:00.5Z" << false << qint64(-1);
    QTest::newRow("offset") << "2026-03-01T10:15:00+02:00" << false << base;
    QTest::newRow("negative offset") << "2026-03-01T03:15:00.000-05:00" << true << base;
    QTest::newRow("date only") << "2026-03-01" << false << qint64(-1);
    QTest::newRow("no zone") << "2026-03-01T08:15:00" << false << qint64(-1);
    QTest::newRow("space separator") << "2026-03-01 08:15:00Z" << false << qint64(-1);
    QTest::newRow("no seconds") << "2026-03-01T08:15Z" << false << qint64(-1);
    QTest::newRow("30 February") << "2026-02-30T08:15:00Z" << false << qint64(-1);
    QTest::newRow("hour 24") << "2026-03-01T24:00:00Z" << false << qint64(-1);
    QTest::newRow("second 60") << "2026-03-01T08:15:60Z" << false << qint64(-1);
    QTest::newRow("offset hour 24") << "2026-03-01T08:15:00+24:00" << false << qint64(-1);
    QTest::newRow("arabic digits") << QStringLiteral("٢٠٢٦-03-01T08:15:00Z") << false << qint64(-1);
    QTest::newRow("trailing text") << "2026-03-01T08:15:00Zx" << false << qint64(-1);
}

void CloudRecordsTest::internetDates()
{
    QFETCH(QString, text);
    QFETCH(bool, fraction);
    QFETCH(qint64, msecs);
    const auto date = parseInternetDateTime(text, fraction ? Fraction::Required : Fraction::Forbidden);
    QCOMPARE(date.has_value(), msecs >= 0);
    if (date)
        QCOMPARE(date->toMSecsSinceEpoch(), msecs);
}

void CloudRecordsTest::wireTicketFromService_data()
{
    QTest::addColumn<QString>("sentAt");
    QTest::addColumn<double>("seconds"); // since 2001-01-01; NaN: the conversion fails
    QTest::addColumn<int>("messageLength");

    const double base = 794045700; // 2026-03-01T08:15:00Z
    QTest::newRow("whole seconds") << "2026-03-01T08:15:00Z" << base << 10;
    QTest::newRow("fraction") << "2026-03-01T08:15:00.5Z" << base + 0.5 << 10;
    QTest::newRow("offset") << "2026-03-01T09:15:00+01:00" << base << 300;
    QTest::newRow("reference date") << "2001-01-01T00:00:00Z" << 0.0 << 0;
    QTest::newRow("date only") << "2026-03-01" << qQNaN() << 10;
    QTest::newRow("words") << "yesterday" << qQNaN() << 10;
}

void CloudRecordsTest::wireTicketFromService()
{
    QFETCH(QString, sentAt);
    QFETCH(double, seconds);
    QFETCH(int, messageLength);
    // Mixed scripts and an emoji with a modifier: the preview cuts whole user-perceived characters.
    const QString unit = QStringLiteral("ab👍🏽ü");
    const QString message = userPerceivedPrefix(unit.repeated(messageLength), messageLength);
    QCOMPARE(userPerceivedLength(message, 1000), messageLength);

    VideoCloudHTTPClient::WireTicket wire{QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"), "Title", sentAt,
                                          message, "me@example.com", 2};
    const auto ticket = wire.toTicket();
    QCOMPARE(ticket.ok(), !qIsNaN(seconds));
    if (!ticket.ok()) {
        QCOMPARE(ticket.error().description(), QStringLiteral("Invalid support history date."));
        return;
    }
    QCOMPARE(ticket.value().sentAt, seconds);
    QCOMPARE(ticket.value().message, std::optional<QString>(message));
    QCOMPARE(ticket.value().preview, userPerceivedPrefix(message, 240));
    QCOMPARE(userPerceivedLength(ticket.value().preview, 1000), std::min(messageLength, 240));
    QCOMPARE(ticket.value().photoCount, 2);
    QCOMPARE(uuidText(ticket.value().id), wire.id);
}

void CloudRecordsTest::wireTicketToService()
{
    VideoAccountSupportTicket ticket;
    ticket.id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    ticket.title = QStringLiteral("Title");
    ticket.sentAt = 794045700.75;
    ticket.preview = QStringLiteral("Short preview");
    ticket.email = QStringLiteral("me@example.com");
    ticket.photoCount = 1;
    auto wire = VideoCloudHTTPClient::WireTicket::from(ticket);
    QCOMPARE(wire.id, QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    QCOMPARE(wire.sentAt, QStringLiteral("2026-03-01T08:15:00Z"));
    QCOMPARE(wire.message, QStringLiteral("Short preview"));
    ticket.message = QStringLiteral("The whole message");
    wire = VideoCloudHTTPClient::WireTicket::from(ticket);
    QCOMPARE(wire.message, QStringLiteral("The whole message"));
    QCOMPARE(QStringList(wire.toJson().keys()),
             (QStringList{"email", "id", "message", "photoCount", "sentAt", "title"}));
    // A date far outside what the text form can carry is clamped, never garbled.
    ticket.sentAt = 1e300;
    QCOMPARE(VideoCloudHTTPClient::WireTicket::from(ticket).sentAt, QStringLiteral("9999-12-31T23:59:59Z"));
}

void CloudRecordsTest::headerValues_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("version");
    QTest::newRow("major only") << "12" << "6.1.0-18-amd64" << "12.0.0";
    QTest::newRow("major.minor") << "24.04" << "6.8.0" << "24.4.0";
    QTest::newRow("three parts") << "39.1.2" << "" << "39.1.2";
    QTest::newRow("rolling release") << "unknown" << "6.1.0-18-amd64" << "6.1.0";
    QTest::newRow("nothing known") << "" << "" << "0.0.0";
}

void CloudRecordsTest::headerValues()
{
    QFETCH(QString, product);
    QFETCH(QString, kernel);
    QFETCH(QString, version);
    QCOMPARE(VideoCloudDevice::versionStringFrom(product, kernel), version);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$"))
                .match(VideoCloudDevice::macOSVersionString())
                .hasMatch());
    QVERIFY(VideoCloudDevice::macModelIdentifier().size() >= 2);
}

void CloudRecordsTest::modelIdentifier_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<QString>("model");
    QTest::newRow("product name") << QByteArray("ThinkPad X1 Carbon Gen 11\n") << "ThinkPad X1 Carbon Gen 11";
    QTest::newRow("zero byte ends it") << QByteArray("OptiPlex 7010\0junk", 18) << "OptiPlex 7010";
    QTest::newRow("invalid UTF-8") << QByteArray("Model \xff X") << QStringLiteral("Model \uFFFD X");
    QTest::newRow("control characters") << QByteArray("Evil\r\nX-Injected: 1") << "EvilX-Injected: 1";
    QTest::newRow("one byte") << QByteArray("A\n") << "Linux PC";
    QTest::newRow("128 bytes") << QByteArray(128, 'M') << "Linux PC";
    QTest::newRow("127 bytes") << QByteArray(127, 'M') << QString(127, QLatin1Char('M'));
    QTest::newRow("empty") << QByteArray() << "Linux PC";
    QTest::newRow("no file") << QByteArray("<missing>") << "Linux PC";
}

void CloudRecordsTest::modelIdentifier()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("product_name"));
    if (content != "<missing>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(VideoCloudDevice::modelIdentifierFrom(path), model);
}

void CloudRecordsTest::deviceIdentity()
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("uninitialized", "uninitialized\n");
    write("good", "0123456789ABCDEF0123456789abcdef\n");
    write("short", "0123456789abcdef\n");
    const QString none = dir.filePath("none");
    auto id = VideoCloudDevice::deviceIdentityFrom({none, dir.filePath("uninitialized"), dir.filePath("good")});
    QVERIFY(id.ok());
    QCOMPARE(id.value(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    id = VideoCloudDevice::deviceIdentityFrom({none, dir.filePath("short")});
    QVERIFY(!id.ok());
    QCOMPARE(id.error().description(), QStringLiteral("Device identity is unavailable."));
}

QTEST_GUILESS_MAIN(CloudRecordsTest)
#include "tst_cloud_records.moc"
