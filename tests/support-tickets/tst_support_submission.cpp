// A support ticket as the form service receives it: the multipart body byte for byte, the checks made
// before anything is sent, and the outcomes of sending to a fake service over TLS.
#include "SupportTestSupport.h"
#include "TestEnvironment.h"
#include "VideoSupportSubmission.h"

#include <QFuture>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace tavrin::test;
using namespace std::chrono_literals;
using Kind = VideoSupportSubmissionError::Kind;

namespace {

const VideoSupportFields fourFields{
    {"fi-sender-fullName", "Ana Lima"},
    {"fi-sender-email", "ana@example.com"},
    {"fi-text-subject", "Download Failed"},
    {"fi-text-message", "It stops at 40 %.\nÜmlaut"},
};

template <typename T>
T waitFor(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 30000))
        qFatal("the submission never finished");
    return future.result();
}

} // namespace

class SupportSubmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        m_service.useInThisProcess();
    }

    void bodyWithoutPhotos()
    {
        const QByteArray expected =
            "--B\r\nContent-Disposition: form-data; name=\"fi-sender-fullName\"\r\n\r\nAna Lima\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"fi-sender-email\"\r\n\r\nana@example.com\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"fi-text-subject\"\r\n\r\nDownload Failed\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"fi-text-message\"\r\n\r\nIt stops at 40 %.\n\xc3\x9cmlaut\r\n"
            "--B--\r\n";
        QCOMPARE(supportMultipartBody("B", fourFields, {}), expected);
    }

    void bodyWithOnePhotoAndAnUnknownField()
    {
        VideoSupportFields fields{{"fi-text-subject", "Crash"}, {"fi-extra", "left out"}};
        const QByteArray photo("\x89PNG\r\n\x1a\n\0\x01", 10);
        const QByteArray expected =
            "--Tavrin-X\r\nContent-Disposition: form-data; name=\"fi-text-subject\"\r\n\r\nCrash\r\n"
            "--Tavrin-X\r\nContent-Disposition: form-data; name=\"fi-file-attachments[]\"; filename=\"photo-1.png\"\r\n"
            "Content-Type: image/png\r\n\r\n"
            + photo + "\r\n--Tavrin-X--\r\n";
        QCOMPARE(supportMultipartBody("Tavrin-X", fields, {{"png", photo}}), expected);
    }

    void messageEndsWithAppAndOS()
    {
        QCOMPARE(supportMessageText("Broken\n"),
                 "Broken\n\n\nApp: Tavrin Video Downloader 1.0.3 (Build 36)\nOS: " + QSysInfo::prettyProductName());
    }

    void endpointChecks_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https with key") << "https://forms.example.com/f/abc?key=123" << true;
        QTest::newRow("https with port") << "https://127.0.0.1:8443/submit" << true;
        QTest::newRow("http") << "http://forms.example.com/f/abc" << false;
        QTest::newRow("no host") << "https:///f/abc" << false;
        QTest::newRow("user name") << "https://me@forms.example.com/f" << false;
        QTest::newRow("password") << "https://me:secret@forms.example.com/f" << false;
        QTest::newRow("placeholder in path") << "https://forms.example.com/f/YOUR_FORM" << false;
        QTest::newRow("placeholder in query") << "https://forms.example.com/f?key=YOUR_KEY" << false;
        QTest::newRow("not a link") << "forms.example.com" << false;
    }
    void endpointChecks()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, valid);
        QCOMPARE(isValidSupportEndpoint(QUrl(endpoint)), valid);
        if (!valid) {
            const auto [request, error] = makeMultipartRequest(QUrl(endpoint), fourFields, {});
            QVERIFY(!request);
            QCOMPARE(error->kind, Kind::InvalidEndpoint);
        }
    }

    void requestCarriesBoundaryAndPhotoNamesInLowerCase()
    {
        const QUrl jpg = writePhoto(m_env.path("pics/Holiday.JPG"));
        const QUrl webp = writePhoto(m_env.path("pics/shot.webp"));
        const auto [request, error] = makeMultipartRequest(QUrl(m_service.endpoint()), fourFields, {jpg, webp});
        QVERIFY(!error);
        QVERIFY(QRegularExpression("^Tavrin-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(request->boundary).hasMatch());
        QCOMPARE(request->request.header(QNetworkRequest::ContentTypeHeader).toString(),
                 "multipart/form-data; boundary=" + request->boundary);
        QCOMPARE(request->request.rawHeader("Accept"), QByteArray("application/json"));
        QCOMPARE(request->request.transferTimeout(), 60000);
        QVERIFY(request->body.contains("filename=\"photo-1.jpg\"\r\nContent-Type: image/jpeg\r\n"));
        QVERIFY(request->body.contains("filename=\"photo-2.webp\"\r\nContent-Type: image/webp\r\n"));
        QVERIFY(request->body.endsWith("--" + request->boundary.toUtf8() + "--\r\n"));

        const auto [again, _] = makeMultipartRequest(QUrl(m_service.endpoint()), fourFields, {});
        QVERIFY(again->boundary != request->boundary); // new for every request
    }

    // Files are checked again when the ticket is sent: whatever changed since attaching is refused.
    void photosCheckedAgainAtSending_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("four photos") << "four";
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("replaced by 6 MB") << "large";
        QTest::newRow("replaced by text") << "text";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("gif") << "gif";
    }
    void photosCheckedAgainAtSending()
    {
        QFETCH(QString, problem);
        const QString dir = m_env.path("again-" + problem);
        QList<QUrl> photos{writePhoto(dir + "/a.png")};
        if (problem == "four") {
            photos << writePhoto(dir + "/b.png") << writePhoto(dir + "/c.png") << writePhoto(dir + "/d.png");
        } else if (problem == "deleted") {
            QFile::remove(photos.first().toLocalFile());
        } else if (problem == "large") {
            writeBytes(photos.first().toLocalFile(), QByteArray(6 * 1024 * 1024, 'x'));
        } else if (problem == "text") {
            writeBytes(photos.first().toLocalFile(), "not a picture");
        } else if (problem == "folder") {
            QDir().mkpath(dir + "/album.png");
            photos = {QUrl::fromLocalFile(dir + "/album.png")};
        } else if (problem == "gif") {
            photos = {writeBytes(dir + "/a.gif", "GIF89a")};
        }
        const int before = m_service.submissions().size();
        const auto outcome = waitFor(sendSupportTicket(QUrl(m_service.endpoint()), fourFields, photos));
        QVERIFY(outcome);
        QCOMPARE(outcome->kind, Kind::InvalidAttachment);
        QCOMPARE(outcome->description(),
                 "Attach up to 3 PNG, JPG, JPEG or WebP photos, each no larger than 5 MB. A file may have changed; "
                 "remove it and attach it again.");
        QCOMPARE(m_service.submissions().size(), before); // nothing was sent
    }

    void serviceReceivesFieldsAndPhotosIntact()
    {
        m_service.answer(201);
        const QUrl first = writePhoto(m_env.path("intact/First.PNG"), {64, 48}, Qt::red);
        const QUrl second = writePhoto(m_env.path("intact/second.jpeg"), {50, 50}, Qt::green);
        const int before = m_service.submissions().size();
        VideoSupportFields fields = fourFields;
        fields.append(std::pair<QString, QString>("fi-fifth", "never sent"));
        const auto outcome = waitFor(sendSupportTicket(QUrl(m_service.endpoint()), fields, {first, second}));
        QVERIFY2(!outcome, outcome ? qPrintable(outcome->description()) : "");

        const auto received = m_service.submissions();
        QCOMPARE(received.size(), before + 1);
        const auto &submission = received.last();
        QCOMPARE(submission.query, "test-key");
        QCOMPARE(submission.accept, "application/json");
        QVERIFY(submission.contentType.startsWith("multipart/form-data; boundary=Tavrin-"));
        for (const auto &[name, value] : fourFields)
            QCOMPARE(submission.field(name), value);
        QVERIFY(submission.partsNamed("fi-fifth").isEmpty());
        const auto photos = submission.partsNamed("fi-file-attachments[]");
        QCOMPARE(photos.size(), 2);
        QFile firstFile(first.toLocalFile()), secondFile(second.toLocalFile());
        QVERIFY(firstFile.open(QIODevice::ReadOnly) && secondFile.open(QIODevice::ReadOnly));
        QCOMPARE(photos[0].filename, "photo-1.png");
        QCOMPARE(photos[0].contentType, "image/png");
        QCOMPARE(photos[0].content, firstFile.readAll());
        QCOMPARE(photos[1].filename, "photo-2.jpeg");
        QCOMPARE(photos[1].contentType, "image/jpeg");
        QCOMPARE(photos[1].content, secondFile.readAll());
        m_service.answer(200);
    }

    void serviceAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text"); // empty: success
        QTest::newRow("200") << 200 << QString();
        QTest::newRow("201") << 201 << QString();
        QTest::newRow("400") << 400 << "Support submission failed (HTTP 400). Your form has been kept; please try again.";
        QTest::newRow("500") << 500 << "Support submission failed (HTTP 500). Your form has been kept; please try again.";
    }
    void serviceAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        m_service.answer(status);
        const auto outcome = waitFor(sendSupportTicket(QUrl(m_service.endpoint()), fourFields, {}));
        m_service.answer(200);
        QCOMPARE(outcome ? outcome->description() : QString(), text);
    }

    void silentServiceTimesOut()
    {
        m_service.delayAnswers(3s);
        const auto outcome = waitFor(sendSupportTicket(QUrl(m_service.endpoint()), fourFields, {}, nullptr, 500ms));
        m_service.delayAnswers(0ms);
        QVERIFY(outcome);
        QCOMPARE(outcome->kind, Kind::Transport);
        QCOMPARE(outcome->description(), "The request timed out.");
    }

    void droppedConnectionGivesTheTransportText()
    {
        QTcpServer dropper;
        QVERIFY(dropper.listen(QHostAddress::LocalHost));
        connect(&dropper, &QTcpServer::newConnection, &dropper, [&] {
            while (QTcpSocket *socket = dropper.nextPendingConnection())
                socket->abort();
        });
        const QUrl endpoint(QStringLiteral("https://127.0.0.1:%1/f/submit").arg(dropper.serverPort()));
        const auto outcome = waitFor(sendSupportTicket(endpoint, fourFields, {}));
        QVERIFY(outcome);
        QCOMPARE(outcome->kind, Kind::Transport);
        QVERIFY(!outcome->description().isEmpty());
    }

    void untrustedCertificateIsRefused()
    {
        const QByteArray saved = qgetenv("TAVRIN_TEST_CA_FILE");
        qunsetenv("TAVRIN_TEST_CA_FILE");
        const int before = m_service.submissions().size();
        const auto outcome = waitFor(sendSupportTicket(QUrl(m_service.endpoint()), fourFields, {}));
        qputenv("TAVRIN_TEST_CA_FILE", saved);
        QVERIFY(outcome);
        QCOMPARE(outcome->kind, Kind::Transport);
        QCOMPARE(m_service.submissions().size(), before);
    }

private:
    TestEnvironment m_env;
    FakeFormService m_service;
};

QTEST_GUILESS_MAIN(SupportSubmissionTest)
#include "tst_support_submission.moc"
