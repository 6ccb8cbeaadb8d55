#include "FixtureServer.h"
#include "QmlFixture.h"
#include "ThumbnailCache.h"
#include "VideoSavedThumbnail.h"
#include "VideoThumbnailLoader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QQmlExtensionPlugin>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)

using tavrin::test::FixtureServer;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int w, int h, QColor color = QColor(200, 40, 90))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

int fileMode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Answers one loadArtwork call.
struct Load {
    bool answered = false;
    bool answeredAtOnce = false;
    QImage image;
};

Load loadArtwork(const QUrl& url)
{
    Load load;
    QObject context;
    VideoThumbnailLoader::shared()->loadArtwork(url, &context, [&load](const QImage& image) {
        load.answered = true;
        load.image = image;
    });
    load.answeredAtOnce = load.answered;
    if (!QTest::qWaitFor([&] { return load.answered; }, 15000))
        qWarning("loadArtwork never answered");
    return load;
}

} // namespace

class SavedThumbnailTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cacheFileNames_data();
    void cacheFileNames();
    void thumbnailImages_data();
    void thumbnailImages();
    void orientationApplied();
    void memoryCacheLimits();
    void networkAnswers_data();
    void networkAnswers();
    void memoryHitThenDiskAfterRestart();
    void unreadableDiskFileFallsThroughToNetwork();
    void onlyHttpLinksAreFetched_data();
    void onlyHttpLinksAreFetched();
    void bodyOverTheLimitIsAbortedEarly();
    void tileShowsDataLinkOrPlaceholder();
    void trimDropsArtworkUntilActive();

private:
    QString url(const char* path) const { return m_server.url(path); }

    tavrin::test::TestEnvironment m_home;
    FixtureServer m_server{FixtureServer::Content::None};
    QByteArray m_png;
    std::atomic<qint64> m_hugeSent = 0;
    static constexpr qint64 HugeSize = 64'000'000;
};

void SavedThumbnailTest::initTestCase()
{
    m_png = encoded(filled(640, 360), "PNG");
    const auto serve = [](QByteArray body, int status = 200, const char* type = "image/png") {
        return [body, status, type](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body.toStdString(), type);
        };
    };
    // A decodable picture padded to exactly the limit, and one byte more.
    QByteArray exact = m_png;
    exact.append(MaxArtworkBytes - exact.size(), '\0');
    m_server.handle("GET", "/img.png", serve(m_png));
    m_server.handle("GET", "/other.png", serve(encoded(filled(300, 300, Qt::darkCyan), "PNG")));
    m_server.handle("GET", "/exact.png", serve(exact));
    m_server.handle("GET", "/over.png", serve(exact + '\0'));
    m_server.handle("GET", "/text", serve("not a picture", 200, "text/plain"));
    m_server.handle("GET", R"(/code/(\d{3}))", [this](const httplib::Request& request, httplib::Response& response) {
        response.status = std::stoi(request.matches[1]);
        response.set_content(m_png.toStdString(), "image/png"); // a picture, but not a 200
    });
    m_server.handle("GET", "/moved", [this](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(url("/img.png").toStdString());
    });
    // Far more than the limit, announced or not; counts what actually left the server.
    const auto huge = [this](bool announced) {
        return [this, announced](const httplib::Request&, httplib::Response& response) {
            m_hugeSent = 0;
            const auto provide = [this](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                if (qint64(offset) >= HugeSize) {
                    sink.done();
                    return true;
                }
                if (!sink.write(chunk.data(), chunk.size()))
                    return false;
                m_hugeSent += qint64(chunk.size());
                return true;
            };
            if (announced)
                response.set_content_provider(HugeSize, "image/png",
                                              [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
            else
                response.set_chunked_content_provider("image/png", provide);
        };
    };
    m_server.handle("GET", "/huge.png", huge(true));
    m_server.handle("GET", "/huge-chunked.png", huge(false));
    m_server.handle("GET", "/slow.png", [this](const httplib::Request&, httplib::Response& response) {
        m_server.sleepUnlessStopping(std::chrono::milliseconds(400));
        response.set_content(m_png.toStdString(), "image/png");
    });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void SavedThumbnailTest::init()
{
    thumbnailMemoryCache().removeAll();
    QDir(thumbnailCacheFolder()).removeRecursively();
    m_server.clearRequests();
}

void SavedThumbnailTest::cacheFileNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("abc") << "abc" << "e71fa2190541574b";
    QTest::newRow("aa, no leading zero") << "aa" << "89c4307b54596b7";
    QTest::newRow("empty is the offset basis") << "" << "cbf29ce484222325";
    // Over the UTF-8 bytes: "é" is C3 A9.
    quint64 hash = Fnv1a64OffsetBasis;
    for (quint8 byte : {0xC3, 0xA9}) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    QTest::newRow("UTF-8 bytes") << "é" << QString::number(hash, 16);
}

void SavedThumbnailTest::cacheFileNames()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(QString::number(fnv1a64(text), 16), name);
    if (text == "abc")
        QCOMPARE(thumbnailCachePath(QUrl(text)), m_home.path(".cache/Tavrin.VideoDownloader/Thumbnails/") + name);
}

void SavedThumbnailTest::thumbnailImages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");

    QTest::newRow("4000x3000 JPEG") << encoded(filled(4000, 3000), "JPEG") << QSize(256, 192);
    QTest::newRow("3000x4000 PNG") << encoded(filled(3000, 4000), "PNG") << QSize(192, 256);
    QTest::newRow("256x144 as it is") << encoded(filled(256, 144), "PNG") << QSize(256, 144);
    QTest::newRow("small, not enlarged") << encoded(filled(100, 50), "PNG") << QSize(100, 50);
    QTest::newRow("thin strip") << encoded(filled(1000, 1), "PNG") << QSize(256, 1);
    QTest::newRow("BMP") << encoded(filled(512, 256), "BMP") << QSize(256, 128);
    QTest::newRow("not an image") << QByteArray("<html>nope</html>") << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
    QTest::newRow("truncated PNG") << encoded(filled(640, 360), "PNG").left(60) << QSize();
}

void SavedThumbnailTest::thumbnailImages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QImage image = makeThumbnailImage(bytes);
    QCOMPARE(image.isNull(), !size.isValid());
    if (!image.isNull()) {
        QCOMPARE(image.size(), size);
        QCOMPARE(ThumbnailMemoryCache::cost(image), qint64(size.width()) * size.height() * 4);
    }
}

void SavedThumbnailTest::orientationApplied()
{
    // A landscape JPEG whose orientation tag says "rotate 90°" shows as portrait.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        QSKIP("this Qt cannot write a JPEG orientation tag");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(writer.write(filled(800, 400)));
    QCOMPARE(makeThumbnailImage(bytes).size(), QSize(128, 256));
}

void SavedThumbnailTest::memoryCacheLimits()
{
    ThumbnailMemoryCache cache;
    for (int i = 0; i < 65; ++i)
        cache.insert(QString::number(i), filled(4, 4));
    QCOMPARE(cache.count(), 64);
    QVERIFY(cache.object("0").isNull()); // the oldest went first
    QVERIFY(!cache.object("64").isNull());

    cache.removeAll();
    QCOMPARE(cache.count(), 0);
    QCOMPARE(cache.totalCost(), 0);
    // 256 × 256 costs 262,144: 32 fit in 8 MiB. Using one keeps it.
    for (int i = 0; i < 40; ++i) {
        cache.insert(QString::number(i), filled(256, 256));
        cache.object("0");
    }
    QCOMPARE(cache.count(), 32);
    QCOMPARE(cache.totalCost(), ThumbnailMemoryCache::CostLimit);
    QVERIFY(!cache.object("0").isNull());
    QVERIFY(cache.object("1").isNull());
    // Replacing an entry does not count it twice.
    cache.insert("0", filled(10, 10));
    QCOMPARE(cache.count(), 32);
    QCOMPARE(cache.totalCost(), 31 * 262'144 + 400);
}

void SavedThumbnailTest::networkAnswers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("picture") << "/img.png" << QSize(256, 144);
    QTest::newRow("after a redirect") << "/moved" << QSize(256, 144);
    QTest::newRow("exactly the limit") << "/exact.png" << QSize(256, 144);
    QTest::newRow("one byte over the limit") << "/over.png" << QSize();
    QTest::newRow("not a picture") << "/text" << QSize();
    QTest::newRow("404") << "/code/404" << QSize();
    QTest::newRow("500") << "/code/500" << QSize();
    QTest::newRow("304") << "/code/304" << QSize();
    QTest::newRow("203") << "/code/203" << QSize();
    QTest::newRow("unknown path") << "/nothing-here.png" << QSize();
}

void SavedThumbnailTest::networkAnswers()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QUrl link(m_server.url(path));
    const Load load = loadArtwork(link);
    QVERIFY(load.answered);
    QCOMPARE(load.image.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(load.image.size(), size);
    // Only a shown picture is kept, on disk exactly as it came, and in memory.
    QCOMPARE(QFile::exists(thumbnailCachePath(link)), size.isValid());
    QCOMPARE(thumbnailMemoryCache().object(link.toString()).isNull(), !size.isValid());
    if (path == "/img.png") {
        QFile file(thumbnailCachePath(link));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_png);
        QCOMPARE(fileMode(thumbnailCachePath(link)), 0600);
        QCOMPARE(fileMode(thumbnailCacheFolder()), 0700);
    }
}

void SavedThumbnailTest::memoryHitThenDiskAfterRestart()
{
    const QUrl link(url("/img.png"));
    Load first = loadArtwork(link);
    QCOMPARE(first.image.size(), QSize(256, 144));
    QCOMPARE(m_server.requestCount("/img.png"), 1);

    const Load second = loadArtwork(link);
    QVERIFY(second.answeredAtOnce); // a memory hit answers before the call returns
    QCOMPARE(second.image, first.image);
    QCOMPARE(m_server.requestCount("/img.png"), 1);

    // A new process starts with an empty memory cache and finds the bytes on disk.
    thumbnailMemoryCache().removeAll();
    const Load third = loadArtwork(link);
    QVERIFY(!third.answeredAtOnce);
    QCOMPARE(third.image.size(), QSize(256, 144));
    QCOMPARE(m_server.requestCount("/img.png"), 1);
    QVERIFY(!thumbnailMemoryCache().object(link.toString()).isNull());
}

void SavedThumbnailTest::unreadableDiskFileFallsThroughToNetwork()
{
    const QUrl link(url("/other.png"));
    QVERIFY(QDir().mkpath(thumbnailCacheFolder()));
    QFile junk(thumbnailCachePath(link));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("scrambled");
    junk.close();

    const Load load = loadArtwork(link);
    QCOMPARE(load.image.size(), QSize(256, 256));
    QCOMPARE(m_server.requestCount("/other.png"), 1);
    QFile file(thumbnailCachePath(link));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("\x89PNG")); // replaced by what the server sent
}

void SavedThumbnailTest::onlyHttpLinksAreFetched_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("ftp") << "ftp://127.0.0.1/img.png";
    QTest::newRow("no scheme") << "img.png";
    QTest::newRow("empty") << "";
}

void SavedThumbnailTest::onlyHttpLinksAreFetched()
{
    QFETCH(QString, link);
    const Load load = loadArtwork(QUrl(link));
    QVERIFY(load.answered);
    QVERIFY(load.image.isNull());
    QCOMPARE(m_server.requests().size(), 0);
}

// A body far over the limit, announced or not: the transfer ends early instead of reading it all.
void SavedThumbnailTest::bodyOverTheLimitIsAbortedEarly()
{
    for (const char* path : {"/huge.png", "/huge-chunked.png"}) {
        const Load load = loadArtwork(QUrl(url(path)));
        QVERIFY(load.image.isNull());
        QVERIFY(!QFile::exists(thumbnailCachePath(QUrl(url(path)))));
        QTRY_VERIFY2(m_hugeSent < HugeSize / 2, qPrintable(QString("%1: %2 bytes sent").arg(path).arg(m_hugeSent)));
        qInfo("%s: the server sent %lld bytes before the transfer ended", path, qint64(m_hugeSent));
    }
}

void SavedThumbnailTest::tileShowsDataLinkOrPlaceholder()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    QmlFixture qml;
    const QByteArray picture = encoded(filled(64, 36, Qt::yellow), "PNG");
    QQuickItem* root = qml.load(QByteArray(R"(
import QtQuick
import Tavrin.Common
Item {
    property alias linked: linked
    property alias inline: inline
    property alias broken: broken
    property alias empty: empty
    VideoSavedThumbnail { id: linked; url: ")") + url("/img.png").toUtf8() + R"(" }
    VideoSavedThumbnail { id: inline }
    VideoSavedThumbnail { id: broken }
    VideoSavedThumbnail { id: empty }
}
)");
    QVERIFY(root);
    const auto tile = [root](const char* name) { return root->property(name).value<VideoSavedThumbnail*>(); };
    QCOMPARE(tile("empty")->implicitWidth(), 64.0);
    QCOMPARE(tile("empty")->implicitHeight(), 36.0);
    QTRY_VERIFY(tile("linked")->hasImage());
    QCOMPARE(tile("linked")->imageSize(), QSize(256, 144));

    // Inline bytes win over the link and never touch a cache; bytes that do not decode fall back to it.
    m_server.clearRequests();
    tile("inline")->setData(picture);
    tile("inline")->setUrl(QUrl(url("/other.png")));
    tile("broken")->setData("garbage");
    tile("broken")->setUrl(QUrl(url("/other.png")));
    QTRY_COMPARE(tile("inline")->imageSize(), QSize(64, 36));
    QTRY_COMPARE(tile("broken")->imageSize(), QSize(256, 256));
    QCOMPARE(m_server.requestCount("/other.png"), 1); // for the broken one only
    QTest::qWait(100);
    QCOMPARE(tile("inline")->imageSize(), QSize(64, 36));
    QVERIFY(thumbnailMemoryCache().object(url("/other.png")).size() == QSize(256, 256)); // the link's picture only
    QVERIFY(!tile("empty")->hasImage());
}

void SavedThumbnailTest::trimDropsArtworkUntilActive()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    QmlFixture qml;
    QQuickItem* root = qml.load(QByteArray(R"(
import QtQuick
import Tavrin.Common
Item {
    property alias quick: quick
    property alias slow: slow
    VideoSavedThumbnail { id: quick; url: ")") + url("/img.png").toUtf8() + R"(" }
    VideoSavedThumbnail { id: slow }
}
)");
    QVERIFY(root);
    auto* quick = root->property("quick").value<VideoSavedThumbnail*>();
    auto* slow = root->property("slow").value<VideoSavedThumbnail*>();
    QTRY_VERIFY(quick->hasImage());
    QCOMPARE(m_server.requestCount("/img.png"), 1);

    // The application's memory trim: empty the memory cache, then post the trim.
    slow->setUrl(QUrl(url("/slow.png"))); // still loading when the trim comes
    thumbnailMemoryCache().removeAll();
    VideoThumbnailLoader::postTrimArtwork();
    VideoThumbnailLoader::relieveMallocPressure();
    QVERIFY(!quick->hasImage());
    QVERIFY(!quick->acceptsArtwork());
    QCOMPARE(thumbnailMemoryCache().count(), 0);
    QTRY_COMPARE(m_server.requestCount("/slow.png"), 1);
    QTest::qWait(800); // the slow answer arrives and is discarded
    QVERIFY(!slow->hasImage());
    QVERIFY(!quick->hasImage());

    // Active again: every tile loads once more, the quick one from disk.
    emit VideoThumbnailLoader::shared()->applicationBecameActive();
    QVERIFY(quick->acceptsArtwork());
    QCOMPARE(quick->generation(), 1);
    QTRY_VERIFY(quick->hasImage());
    QTRY_VERIFY(slow->hasImage());
    QCOMPARE(m_server.requestCount("/img.png"), 1);
}

QTEST_MAIN(SavedThumbnailTest)
#include "tst_saved_thumbnail.moc"
