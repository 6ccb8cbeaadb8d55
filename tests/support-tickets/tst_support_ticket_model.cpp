// The support form's model: titles, reply addresses and the order of its checks, attaching photos, sending
// to a fake form service, and the sent history it keeps in the settings store.
#include "SettingsStore.h"
#include "SupportTestSupport.h"
#include "TestEnvironment.h"
#include "VideoCloudJson.h"
#include "VideoSupportHistory.h"
#include "VideoSupportTicketModel.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tavrin::test;

namespace {

const QString countMessage = QStringLiteral("Attach up to 3 photos. Remove a photo or select fewer files.");
const QString sentMessage = QStringLiteral("Message sent! We'll reply to your email soon.");

} // namespace

class SupportTicketModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }
    void init()
    {
        m_service.useInThisProcess();
        m_service.answer(200);
        QFile::remove(m_env.path("settings.json"));
        m_store = std::make_unique<SettingsStore>(m_env.path("settings.json"));
        m_model = std::make_unique<VideoSupportTicketModel>(m_store.get());
        m_model->setName("Ana Lima");
        m_model->setDetails("The download stops at 40 %.");
        m_model->setEmail("ana@example.com");
    }
    void cleanup()
    {
        m_model.reset();
        m_store.reset();
    }

    void effectiveTitle_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("title");
        QTest::newRow("topic") << "Slow Speed / Format Issue" << "" << "Slow Speed / Format Issue";
        QTest::newRow("other without title") << "Other / Custom" << "" << "";
        QTest::newRow("other with blank title") << "Other / Custom" << "  \t " << "";
        QTest::newRow("other with title") << "Other / Custom" << "  Player freezes \n" << "Player freezes";
        QTest::newRow("own title wins") << "Download Failed" << "No sound" << "No sound";
    }
    void effectiveTitle()
    {
        QFETCH(QString, topic);
        QFETCH(QString, custom);
        QFETCH(QString, title);
        m_model->setTopic(topic);
        m_model->setCustomTitle(custom);
        QCOMPARE(m_model->effectiveTitle(), title);
    }

    void replyEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("shortest") << "a@b.c" << true;
        QTest::newRow("254 characters") << QString(248, 'a') + "@b.com" << true;
        QTest::newRow("255 characters") << QString(249, 'a') + "@b.com" << false;
        // 254 user-perceived characters in 502 UTF-16 units: the limit counts what a person sees.
        QTest::newRow("254 accented") << QString("e\u0301").repeated(248) + "@b.com" << true;
        QTest::newRow("angle brackets") << "<a@b.c>" << false;
        QTest::newRow("space inside") << "a b@c.d" << false;
        QTest::newRow("no-break space inside") << "a\u00a0b@c.d" << false;
        QTest::newRow("em space inside") << "a\u2003b@c.d" << false;
        QTest::newRow("two at-signs") << "a@b@c.d" << false;
        QTest::newRow("no dot after the at-sign") << "a.b@c" << false;
        QTest::newRow("surrounding spaces") << " a@b.c " << false;
        QTest::newRow("unicode") << "ána@exämple.de" << true;
    }
    void replyEmail()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(isValidReplyEmail(email), valid);
    }

    void validationOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        const QString ok = "Download Failed";
        QTest::newRow("everything empty") << "" << "Other / Custom" << "" << "" << "" << "Please enter your name.";
        QTest::newRow("spaces-only name") << "   " << ok << "" << "x" << "a@b.c" << "Please enter your name.";
        QTest::newRow("other without title") << "Ana" << "Other / Custom" << " " << "" << "" << "Please enter a problem title.";
        QTest::newRow("blank description") << "Ana" << ok << "" << " \n " << "bad" << "Please describe the problem.";
        QTest::newRow("bad address") << "Ana" << ok << "" << "x" << "a@b@c.d" << "Please enter a valid reply email address.";
        QTest::newRow("255-character address") << "Ana" << ok << "" << "x" << QString(249, 'a') + "@b.com"
                                               << "Please enter a valid reply email address.";
        QTest::newRow("trimmed address") << "Ana" << ok << "" << "x" << "  a@b.c  " << "";
        QTest::newRow("name ends in a line break") << "Ana\n" << ok << "" << "x" << "a@b.c"
                                                   << "Name, email and title must each be on one line.";
        QTest::newRow("name holds U+2028") << "A\u2028na" << ok << "" << "x" << "a@b.c"
                                           << "Name, email and title must each be on one line.";
        QTest::newRow("title holds U+0085") << "Ana" << ok << "Tit\u0085le" << "x" << "a@b.c"
                                            << "Name, email and title must each be on one line.";
        QTest::newRow("address ends in a tab and CR") << "Ana" << ok << "" << "x" << "a@b.c\t\r"
                                                      << "Name, email and title must each be on one line.";
        QTest::newRow("name holds NUL") << QString("An") + QChar(0) + "a" << ok << "" << "x" << "a@b.c"
                                        << "Name, email and title must each be on one line.";
        QTest::newRow("line breaks in the description") << "Ana" << ok << "" << "line 1\nline 2" << "a@b.c" << "";
    }
    void validationOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, topic);
        QFETCH(QString, custom);
        QFETCH(QString, details);
        QFETCH(QString, email);
        QFETCH(QString, message);
        m_model->setName(name);
        m_model->setTopic(topic);
        m_model->setCustomTitle(custom);
        m_model->setDetails(details);
        m_model->setEmail(email);
        QCOMPARE(m_model->validationMessage().value_or(QString()), message);
        // A failing form is never sent.
        if (!message.isEmpty()) {
            const int before = m_service.submissions().size();
            m_model->submit();
            QCOMPARE(m_model->warning(), message);
            QVERIFY(!m_model->sending());
            QTest::qWait(50);
            QCOMPARE(m_service.submissions().size(), before);
        }
    }

    void emailHintFollowsTyping()
    {
        m_model->setEmail("");
        QVERIFY(!m_model->emailHint());
        m_model->setEmail("ana@");
        QVERIFY(m_model->emailHint());
        m_model->setEmail(" ana@example.com ");
        QVERIFY(!m_model->emailHint());
    }

    void attachChecks_data()
    {
        QTest::addColumn<QStringList>("picked"); // files of the pick: name[:kind]
        QTest::addColumn<QString>("warning");
        QTest::newRow("png, jpg, webp") << QStringList{"a.png", "b.jpg", "c.webp"} << "";
        QTest::newRow("upper-case PNG") << QStringList{"Shot.PNG"} << "";
        QTest::newRow("jpeg") << QStringList{"photo.JPEG"} << "";
        QTest::newRow("four") << QStringList{"a.png", "b.png", "c.png", "d.png"} << countMessage;
        QTest::newRow("6 MB second") << QStringList{"a.png", "big.png:6mb", "c.png"}
                                     << "big.png exceeds 5 MB. Choose a smaller photo.";
        QTest::newRow("a folder") << QStringList{"album.png:folder"} << "Choose PNG, JPG, JPEG or WebP images.";
        QTest::newRow("a gif") << QStringList{"a.png", "anim.gif"} << "Choose PNG, JPG, JPEG or WebP images.";
        QTest::newRow("text named png") << QStringList{"x.png:text"} << "Couldn’t read x.png as an image.";
        QTest::newRow("60000 x 60000") << QStringList{"bomb.png:bomb"} << "Couldn’t read bomb.png as an image.";
        QTest::newRow("missing") << QStringList{"a.png", "gone.png:missing"} << "Couldn’t read gone.png. Select the file again.";
    }
    void attachChecks()
    {
        QFETCH(QStringList, picked);
        QFETCH(QString, warning);
        const QString dir = m_env.path(QString("attach-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QList<QUrl> urls;
        for (const QString &pick : picked) {
            const QString name = pick.section(':', 0, 0);
            const QString kind = pick.section(':', 1);
            const QString path = dir + '/' + name;
            if (kind == "6mb")
                urls << writeBytes(path, QByteArray(6 * 1024 * 1024, 'x'));
            else if (kind == "folder")
                urls << (QDir().mkpath(path), QUrl::fromLocalFile(path));
            else if (kind == "text" || name.endsWith(".gif"))
                urls << writeBytes(path, "just text");
            else if (kind == "bomb")
                urls << writeBytes(path, decompressionBombPng());
            else if (kind == "missing")
                urls << QUrl::fromLocalFile(path);
            else
                urls << writePhoto(path);
        }
        m_model->attachPhotos(urls);
        QTRY_VERIFY(!m_model->checkingPhotos());
        QCOMPARE(m_model->warning(), warning);
        QCOMPARE(m_model->photos().size(), warning.isEmpty() ? picked.size() : 0);
        for (const auto &photo : m_model->photos())
            QCOMPARE(photo.thumbnail.size(), QSize(100, 70));
    }

    void attachCountsPhotosAlreadyAttached()
    {
        const QString dir = m_env.path("count");
        const QUrl a = writePhoto(dir + "/a.png"), b = writePhoto(dir + "/b.png");
        const QUrl c = writePhoto(dir + "/c.png"), d = writePhoto(dir + "/d.png");
        m_model->attachPhotos({a, b});
        QTRY_VERIFY(!m_model->checkingPhotos());
        QCOMPARE(m_model->photos().size(), 2);

        m_model->attachPhotos({c, d});
        QCOMPARE(m_model->warning(), countMessage);
        QCOMPARE(m_model->photos().size(), 2);

        // A re-picked attached file is skipped and not counted.
        m_model->attachPhotos({a, c});
        QTRY_VERIFY(!m_model->checkingPhotos());
        QCOMPARE(m_model->warning(), QString());
        QCOMPARE(m_model->photos().size(), 3);
        QCOMPARE(m_model->photos()[2].url, c);

        // Removing a photo leaves the lines as they are.
        m_model->attachPhotos({d});
        QCOMPARE(m_model->warning(), countMessage);
        m_model->removePhoto(VideoCloudJson::uuidText(m_model->photos()[0].id));
        QCOMPARE(m_model->photos().size(), 2);
        QCOMPARE(m_model->photos()[0].url, b);
        QCOMPARE(m_model->warning(), countMessage);
    }

    void notConfigured()
    {
        qunsetenv("TAVRIN_SUPPORT_ENDPOINT");
        VideoSupportTicketModel unconfigured(m_store.get());
        unconfigured.setName("Ana");
        unconfigured.submit();
        QCOMPARE(unconfigured.warning(),
                 "Support submission is not configured yet. A live HTTPS support endpoint/key is required. You can "
                 "contact us with the WhatsApp button above.");

        // A replacement address that is not https is not used.
        qputenv("TAVRIN_SUPPORT_ENDPOINT", QByteArray("http://127.0.0.1:1/f"));
        VideoSupportTicketModel plain(m_store.get());
        plain.submit();
        QVERIFY(plain.warning().startsWith("Support submission is not configured yet."));
    }

    void successResetsTheFormAndRecordsOneTicket_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no account") << false;
        QTest::newRow("account active") << true;
    }
    void successResetsTheFormAndRecordsOneTicket()
    {
        QFETCH(bool, signedIn);
        m_store->setValue("video.support.ticketOwners", QVariantMap{{"11111111-1111-1111-1111-111111111111", "u0"}});
        if (signedIn)
            m_store->setValue("video.support.activeOwner", "user-7");
        m_service.answer(201);
        const QUrl photo = writePhoto(m_env.path("ok/Screen.JPG"));
        m_model->setTopic("Other / Custom");
        m_model->setCustomTitle("  Player freezes ");
        m_model->setDetails("  It freezes.\n");
        m_model->setEmail(" ana@example.com ");
        m_model->attachPhotos({photo});
        QTRY_VERIFY(!m_model->checkingPhotos());
        const int before = m_service.submissions().size();

        const QDateTime start = QDateTime::currentDateTimeUtc();
        m_model->submit();
        QVERIFY(m_model->sending());
        m_model->submit(); // a second press while sending is ignored
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->sending(), 20000);
        QCOMPARE(m_model->warning(), QString());
        QCOMPARE(m_model->status(), sentMessage);
        QCOMPARE(m_service.submissions().size(), before + 1);
        const auto submission = m_service.submissions().last();
        QCOMPARE(submission.field("fi-sender-fullName"), "Ana Lima");
        QCOMPARE(submission.field("fi-sender-email"), "ana@example.com");
        QCOMPARE(submission.field("fi-text-subject"), "Player freezes");
        QVERIFY(submission.field("fi-text-message").startsWith("  It freezes.\n\n\nApp: Tavrin Video Downloader 1.0.3 (Build 36)\nOS: "));
        QCOMPARE(submission.partsNamed("fi-file-attachments[]").value(0).filename, "photo-1.jpg");

        // The form is back to its start.
        QCOMPARE(m_model->name(), QString());
        QCOMPARE(m_model->email(), QString());
        QCOMPARE(m_model->topic(), "Download Failed");
        QCOMPARE(m_model->customTitle(), QString());
        QCOMPARE(m_model->details(), QString());
        QVERIFY(m_model->photos().isEmpty());

        const auto history = VideoSupportHistory::load(*m_store);
        QCOMPARE(history.size(), 1);
        const auto &ticket = history.first();
        QCOMPARE(ticket.title, "Player freezes");
        QCOMPARE(ticket.preview, "It freezes.");
        QCOMPARE(ticket.message, std::optional<QString>("  It freezes.\n"));
        QCOMPARE(ticket.email, "ana@example.com");
        QCOMPARE(ticket.photoCount, 1);
        QVERIFY(ticket.sentDate() >= start.addMSecs(-1) && ticket.sentDate() <= QDateTime::currentDateTimeUtc());
        QCOMPARE(m_model->sentHistory(), history);

        QVariantMap owners{{"11111111-1111-1111-1111-111111111111", "u0"}};
        if (signedIn)
            owners.insert(VideoCloudJson::uuidText(ticket.id), "user-7");
        QCOMPARE(VideoSupportHistory::loadOwners(*m_store), owners);
    }

    void failureKeepsEverything_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("warning");
        QTest::newRow("500") << "500" << "Support submission failed (HTTP 500). Your form has been kept; please try again.";
        QTest::newRow("400") << "400" << "Support submission failed (HTTP 400). Your form has been kept; please try again.";
        QTest::newRow("photo deleted after attaching") << "deleted"
            << "Attach up to 3 PNG, JPG, JPEG or WebP photos, each no larger than 5 MB. A file may have changed; remove it and attach it again.";
        QTest::newRow("photo replaced by 6 MB") << "replaced"
            << "Attach up to 3 PNG, JPG, JPEG or WebP photos, each no larger than 5 MB. A file may have changed; remove it and attach it again.";
    }
    void failureKeepsEverything()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, warning);
        const QUrl photo = writePhoto(m_env.path("fail-" + trouble + "/a.png"));
        m_model->attachPhotos({photo});
        QTRY_VERIFY(!m_model->checkingPhotos());
        if (trouble == "deleted")
            QFile::remove(photo.toLocalFile());
        else if (trouble == "replaced")
            writeBytes(photo.toLocalFile(), QByteArray(6 * 1024 * 1024, 'x'));
        else
            m_service.answer(trouble.toInt());
        const int before = m_service.submissions().size();
        m_model->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->sending(), 20000);
        QCOMPARE(m_model->warning(), warning);
        QCOMPARE(m_model->status(), QString());
        QCOMPARE(m_model->name(), "Ana Lima");
        QCOMPARE(m_model->details(), "The download stops at 40 %.");
        QCOMPARE(m_model->email(), "ana@example.com");
        QCOMPARE(m_model->photos().size(), 1);
        QVERIFY(m_model->sentHistory().isEmpty());
        QVERIFY(!m_store->contains("video.support.sentHistory"));
        QCOMPARE(m_service.submissions().size(), before + (trouble.toInt() ? 1 : 0));
    }

    void previewKeepsTheFirst240Characters()
    {
        const QString details = QString("x").repeated(1000);
        m_model->recordSentTicket("T", details, "a@b.c", 0, QDateTime::currentDateTimeUtc());
        QCOMPARE(m_model->sentHistory().first().preview.size(), 240);
        QCOMPARE(m_model->sentHistory().first().message->size(), 1000);
        // Counted as a person sees them: an accented letter made of two code points is one.
        m_model->recordSentTicket("T", QString("e\u0301").repeated(300), "a@b.c", 0, QDateTime::currentDateTimeUtc());
        QCOMPARE(m_model->sentHistory().first().preview, QString("e\u0301").repeated(240));
    }

    void unreadableHistoryIsKeptBeforeTheNextTicket()
    {
        QJsonObject bad = QJsonObject{{"id", "11111111-1111-1111-1111-111111111111"}, {"title", "Old"}, {"sentAt", 1.0},
                                      {"preview", "p"}, {"email", "e"}};
        const QByteArray stored = QJsonDocument(QJsonArray{bad}).toJson(QJsonDocument::Compact);
        m_store->setValue("video.support.sentHistory", stored);
        VideoSupportTicketModel model(m_store.get());
        QVERIFY(model.sentHistory().isEmpty());
        model.recordSentTicket("New", "d", "a@b.c", 0, QDateTime::currentDateTimeUtc());
        QCOMPARE(VideoSupportHistory::load(*m_store).size(), 1);
        const QStringList kept = QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Tavrin Video Downloader")
                                     .entryList({"Unreadable Support History *.json"});
        QVERIFY(!kept.isEmpty());
    }

    void historyFollowsOtherWriters()
    {
        QSignalSpy changed(m_model.get(), &VideoSupportTicketModel::historyChanged);
        VideoAccountSupportTicket ticket;
        ticket.id = QUuid::createUuid();
        ticket.title = "From another computer";
        ticket.sentAt = 800000000;
        ticket.preview = "p";
        ticket.email = "a@b.c";
        ticket.photoCount = 2;
        QVERIFY(VideoSupportHistory::save(*m_store, {ticket}));
        QVERIFY(m_model->sentHistory().isEmpty()); // read back once control returns to the event loop
        QTRY_COMPARE(m_model->sentHistory(), QList<VideoAccountSupportTicket>{ticket});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_model->sentHistoryList()->rowCount(), 1);
        QCOMPARE(m_model->sentHistoryList()->data(m_model->sentHistoryList()->index(0), VideoSentTicketList::TitleRole),
                 QVariant("From another computer"));
    }

    void clearKeepsTheOwnerMap()
    {
        m_store->setValue("video.support.activeOwner", "user-7");
        m_model->recordSentTicket("T", "d", "a@b.c", 0, QDateTime::currentDateTimeUtc());
        const QVariantMap owners = VideoSupportHistory::loadOwners(*m_store);
        QCOMPARE(owners.size(), 1);
        m_model->clearSentHistory();
        QVERIFY(m_model->sentHistory().isEmpty());
        QVERIFY(!m_store->contains("video.support.sentHistory"));
        QCOMPARE(VideoSupportHistory::loadOwners(*m_store), owners);
    }

    void chatOpensTheConfiguredLink()
    {
        QDesktopServices::setUrlHandler("https", this, "openLink");
        m_model->openSupportChat();
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(m_opened, QList<QUrl>{QUrl("https://support.tavrin.example/chat")});
        QCOMPARE(m_model->warning(), QString());
    }

    void chatRefusedGivesTheWarning()
    {
        // The offscreen platform opens no links, as a desktop without a browser would.
        m_model->openSupportChat();
        QCOMPARE(m_model->warning(), "Couldn’t open WhatsApp. Try the link in your browser.");
    }

public slots:
    void openLink(const QUrl &url) { m_opened.append(url); }

private:
    TestEnvironment m_env;
    FakeFormService m_service;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<VideoSupportTicketModel> m_model;
    QList<QUrl> m_opened;
};

QTEST_MAIN(SupportTicketModelTest)
#include "tst_support_ticket_model.moc"
