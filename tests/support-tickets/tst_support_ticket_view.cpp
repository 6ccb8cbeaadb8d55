// The support view loaded offscreen over its own model and temporary settings: real clicks and keys on
// its controls, what it shows while sending, its photo tiles and history, and its screenshots. Any QML
// warning fails a test.
#include "QmlViewHarness.h"
#include "SupportTestSupport.h"
#include "VideoSupportHistory.h"
#include "VideoSupportTicketModel.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SupportPlugin)

using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

VideoAccountSupportTicket sampleTicket(const QString &title, double sentAt, const QString &preview, qint64 photos)
{
    VideoAccountSupportTicket ticket;
    ticket.id = QUuid::createUuid();
    ticket.title = title;
    ticket.sentAt = sentAt;
    ticket.preview = preview;
    ticket.message = preview;
    ticket.email = QStringLiteral("ana.lima@example.com");
    ticket.photoCount = photos;
    return ticket;
}

} // namespace

class SupportTicketViewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QmlViewHarness> harness;
    VideoSupportTicketModel *model = nullptr;

    QQuickItem *show(const QString &language = QStringLiteral("en"), QSize size = {620, 980},
                     const QList<VideoAccountSupportTicket> &history = {})
    {
        harness.reset();
        harness = std::make_unique<QmlViewHarness>(language, QStringLiteral("Midnight Slate"));
        if (!history.isEmpty())
            VideoSupportHistory::save(harness->store, history);
        QQuickItem *view = harness->load("import Tavrin.Support", "VideoSupportTicketView", {{"margins", 22}}, size);
        model = view ? view->property("model").value<VideoSupportTicketModel *>() : nullptr;
        harness->settle();
        return view;
    }
    bool visible(const QString &name) const
    {
        QQuickItem *item = harness->find(name);
        return item && item->isVisible();
    }
    bool popupVisible(const QString &name) const { return harness->find<QObject>(name)->property("visible").toBool(); }
    bool enabled(const QString &name) const { return harness->find(name)->isEnabled(); }
    QString text(const QString &name) const { return harness->find<QObject>(name)->property("text").toString(); }
    void type(const QString &field, const QString &keys)
    {
        QVERIFY(harness->click(field));
        typeKeys(keys);
    }
    void typeKeys(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(harness->window.get(), c.toLatin1());
    }
    void attach(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << writePhoto(harness->home.path("photos/" + name), {400, 260}, QColor(0x2f, 0x80, 0xed));
        model->attachPhotos(urls);
        QTRY_VERIFY(!model->checkingPhotos());
        harness->settle();
    }
    void press(const QString &name)
    {
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(harness->find(name));
        QVERIFY(button && button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    void shoot(const QString &name)
    {
        QVERIFY(harness->writePng(QStringLiteral(SCREENSHOT_DIR "/") + name + ".png"));
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVRIN_REDUCE_MOTION", "1");
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        m_service.useInThisProcess();
    }
    void cleanup()
    {
        if (harness)
            QVERIFY2(QmlViewHarness::warnings().isEmpty(), qPrintable(QmlViewHarness::warnings().join('\n')));
        harness.reset();
        m_service.delayAnswers(0ms);
    }

    void sendWithoutNameShowsTheWarning()
    {
        QVERIFY(show());
        QVERIFY(!visible("warningLine"));
        QVERIFY(visible("emptyHistory"));
        QVERIFY(!visible("clearHistoryButton"));
        QVERIFY(harness->click("sendButton"));
        QTRY_VERIFY(visible("warningLine"));
        QCOMPARE(text("warningLine"), "Please enter your name.");
        QCOMPARE(m_service.submissions().size(), 0);
    }

    void emailHintFollowsTyping()
    {
        QVERIFY(show());
        QVERIFY(!visible("emailHint"));
        type("emailField", "ana@");
        QTRY_VERIFY(visible("emailHint"));
        QCOMPARE(text("emailHint"), "Enter a valid reply email address.");
        typeKeys("example.com");
        QTRY_VERIFY(!visible("emailHint"));
        QCOMPARE(model->email(), "ana@example.com");
        QTest::keyClick(harness->window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(harness->window.get(), Qt::Key_Backspace);
        QCOMPARE(model->email(), QString());
        QVERIFY(!visible("emailHint"));
    }

    void photoTilesAndRemoveButtons()
    {
        QVERIFY(show());
        QVERIFY(!visible("photoRow"));
        attach({"first.png", "second.png"});
        QVERIFY(visible("photoRow"));
        QQuickItem *first = harness->find("removePhoto-first.png");
        QVERIFY(first && first->isVisible());
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(first);
        QCOMPARE(button->text(QAccessible::Name), "Remove first.png");
        QVERIFY(harness->click("removePhoto-first.png"));
        QTRY_COMPARE(model->photos().size(), 1);
        QCOMPARE(model->photos().first().url.fileName(), "second.png");
        // The accessibility Press action removes as a click does.
        press("removePhoto-second.png");
        QTRY_VERIFY(model->photos().isEmpty());
        QTRY_VERIFY(!visible("photoRow"));
    }

    void attachOpensTheFileDialog()
    {
        QVERIFY(show());
        QObject *dialog = harness->find<QObject>("photoDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("fileMode").toInt(), 1); // FileDialog.OpenFiles
        const QStringList filters = dialog->property("nameFilters").toStringList();
        QCOMPARE(filters.size(), 1);
        for (const char *pattern : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG", "*.webp", "*.WEBP"})
            QVERIFY2(filters.first().contains(pattern), pattern);
        QVERIFY(harness->click("attachButton"));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(model->photos().isEmpty());

        // A file chosen in the dialog and confirmed is attached.
        const QUrl photo = writePhoto(harness->home.path("dialog/Chosen.PNG"));
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(harness->home.path("dialog")));
        dialog->setProperty("selectedFile", photo);
        QVERIFY(harness->click("attachButton"));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QTRY_COMPARE(dialog->property("selectedFiles").value<QList<QUrl>>(), QList<QUrl>{photo});
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_COMPARE(model->photos().size(), 1);
        QCOMPARE(model->photos().first().url, photo);
    }

    void whileSendingOnlyTheChatStaysEnabled()
    {
        QVERIFY(show("en", {620, 1200}, {sampleTicket("Earlier ticket", 787000000, "Something earlier", 0)}));
        type("nameField", "Ana Lima");
        type("detailsEditor", "The download stops at 40 %.");
        type("emailField", "ana@example.com");
        attach({"screen.png"});
        m_service.delayAnswers(1500ms);

        press("sendButton");
        QTRY_VERIFY(model->sending());
        harness->settle();
        QCOMPARE(text("sendButton"), "Sending…");
        QVERIFY(visible("sendingSpinner"));
        for (const char *name : {"nameField", "topicPicker", "customTitleField", "detailsEditor", "emailField",
                                 "attachButton", "removePhoto-screen.png", "sendButton", "clearHistoryButton"})
            QVERIFY2(!enabled(name), name);
        QVERIFY(enabled("chatButton"));
        shoot("en-sending");

        QTRY_VERIFY_WITH_TIMEOUT(!model->sending(), 20000);
        harness->settle();
        QVERIFY(visible("statusLine"));
        QCOMPARE(text("statusLine"), "Message sent! We'll reply to your email soon.");
        QCOMPARE(text("sendButton"), "Send");
        QVERIFY(enabled("nameField"));
        QCOMPARE(model->sentHistory().size(), 2);
        QCOMPARE(model->sentHistory().first().title, "Download Failed");
        QCOMPARE(m_service.submissions().last().field("fi-sender-fullName"), "Ana Lima");
    }

    void clearHistoryAsksFirst()
    {
        QVERIFY(show("en", {620, 1200},
                     {sampleTicket("One", 787000000, "first", 1), sampleTicket("Two", 786000000, "second", 2)}));
        QVERIFY(visible("clearHistoryButton"));
        QVERIFY(!visible("emptyHistory"));
        QVERIFY(harness->click("clearHistoryButton"));
        QTRY_VERIFY(popupVisible("clearHistoryDialog"));
        QVERIFY(harness->click("cancelClearButton"));
        QTRY_VERIFY(!popupVisible("clearHistoryDialog"));
        QCOMPARE(model->sentHistory().size(), 2);

        QVERIFY(harness->click("clearHistoryButton"));
        QTRY_VERIFY(popupVisible("clearHistoryDialog"));
        shoot("en-clear-history");
        QVERIFY(harness->click("confirmClearButton"));
        QTRY_VERIFY(!popupVisible("clearHistoryDialog"));
        QVERIFY(model->sentHistory().isEmpty());
        QTRY_VERIFY(visible("emptyHistory"));
        QVERIFY(!visible("clearHistoryButton"));
        QVERIFY(!harness->store.contains("video.support.sentHistory"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scheme");
        for (const char *language : {"en", "de", "ar"})
            for (const char *scheme : {"dark", "light"})
                QTest::newRow(QByteArray(language) + "-" + scheme) << QString(language) << QString(scheme);
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(QString, scheme);
        qputenv("TAVRIN_COLOR_SCHEME", scheme.toUtf8());
        const QString tag = language + '-' + scheme;

        QVERIFY(show(language));
        shoot(tag + "-empty");

        type("emailField", "ana@");
        attach({"IMG_2041.png", "Screenshot 2026-12-17.jpg"});
        model->attachPhotos({QUrl::fromLocalFile(harness->home.path("photos/notes.txt"))});
        QTRY_VERIFY(!model->checkingPhotos());
        harness->settle();
        QVERIFY(visible("warningLine"));
        shoot(tag + "-photos-warning");

        model->setName("Ana Lima");
        model->setEmail("ana@example.com");
        model->setDetails("The download stops at 40 %.");
        m_service.delayAnswers(800ms);
        QVERIFY(harness->click("sendButton"));
        QTRY_VERIFY(model->sending());
        shoot(tag + "-sending");
        QTRY_VERIFY_WITH_TIMEOUT(!model->sending(), 20000);
        m_service.delayAnswers(0ms);

        const double now = double(QDateTime::currentSecsSinceEpoch() - 978307200);
        QVERIFY(show(language, {620, 1250},
                     {sampleTicket("Download Failed", now - 3600, "The download stops at 40 % every time I try "
                                   "the 1080p preset; the 720p one works.", 2),
                      sampleTicket("<b>Player</b> freezes", now - 86400 * 3,
                                   QString("A long description. ").repeated(30), 1),
                      sampleTicket("Browser Session / Login", now - 86400 * 40, "Sign-in loops.", 0)}));
        shoot(tag + "-history");
        qunsetenv("TAVRIN_COLOR_SCHEME");
    }

private:
    FakeFormService m_service;
};

QTEST_MAIN(SupportTicketViewTest)
#include "tst_support_ticket_view.moc"
