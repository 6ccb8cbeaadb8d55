// The support form and the account's support sync writing one history: a ticket sent while signed in
// reaches the account service, and history bytes nobody can read survive both writers.
#include "AccountTestSupport.h"
#include "SupportTestSupport.h"
#include "VideoSupportHistory.h"
#include "VideoSupportTicketModel.h"

#include <QDir>

class SupportAccountTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m.setUp());
        QString error;
        QVERIFY2(m_form.start(&error), qPrintable(error));
    }
    void init()
    {
        m_account.reset();
        m.reset();
        // Both fakes answer over TLS with test authorities of their own: trust both.
        QFile both(m_dir.filePath("authorities.pem"));
        QVERIFY(both.open(QIODevice::WriteOnly));
        both.write(fileBytes(m.service.caFile()) + fileBytes(m_form.caFile()));
        both.close();
        m_form.useInThisProcess();
        qputenv("TAVRIN_TEST_CA_FILE", QFile::encodeName(both.fileName()));
    }
    void cleanup() { m_account.reset(); }

    void ticketSentWhileSignedInIsUploadedAndConfirmed()
    {
        m_account = m.startSignedIn();
        QCOMPARE(m.store->stringValue(activeOwnerKey), m.ana.id);

        VideoSupportTicketModel model(m.store.get());
        fill(model);
        model.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!model.sending(), 20000);
        QCOMPARE(model.status(), "Message sent! We'll reply to your email soon.");
        QCOMPARE(model.sentHistory().size(), 1);
        const QString id = idText(model.sentHistory().first().id);
        QCOMPARE(VideoSupportHistory::loadOwners(*m.store), (QVariantMap{{id, m.ana.id}}));

        // The store's change asks the account for a sync, which uploads the ticket and has it confirmed.
        QTRY_COMPARE_WITH_TIMEOUT(m.store->stringListValue(confirmedPrefix + m.ana.id), QStringList{id}, 30000);
        const auto onService = m.service.supportTickets(m.ana.id);
        QCOMPARE(onService.size(), 1);
        QCOMPARE(onService.first().value("id").toString().toUpper(), id);
        QCOMPARE(onService.first().value("title").toString(), "Download Failed");
        AccountFixture::settle(*m_account);
        QCOMPARE(model.sentHistory().size(), 1);
    }

    void unreadableHistoryIsKeptWithBothWriters()
    {
        const QByteArray unreadable = R"([{"id":"11111111-1111-1111-1111-111111111111","title":"Lost?"}])";
        m.store->setValue(historyKey, unreadable);
        VideoSupportTicketModel model(m.store.get());
        QVERIFY(model.sentHistory().isEmpty());

        // The account's sync brings a ticket of the service and writes the history first.
        m.service.addSupportTicket(m.ana.id, {{"id", "22222222-2222-2222-2222-222222222222"},
                                              {"title", "From the service"},
                                              {"sentAt", "2026-03-01T08:00:00Z"},
                                              {"message", "Earlier"},
                                              {"email", "ana@example.com"},
                                              {"photoCount", 0}});
        m_account = m.startSignedIn();
        QTRY_COMPARE(model.sentHistory().size(), 1);
        QCOMPARE(keptCopies(), QList<QByteArray>{unreadable});

        // The form's ticket lands beside it; nothing more is kept aside.
        fill(model);
        model.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!model.sending(), 20000);
        QCOMPARE(VideoSupportHistory::load(*m.store).size(), 2);
        AccountFixture::settle(*m_account);
        QCOMPARE(keptCopies(), QList<QByteArray>{unreadable});
        QCOMPARE(model.sentHistory().size(), 2);
    }

private:
    static void fill(VideoSupportTicketModel &model)
    {
        model.setName("Ana");
        model.setDetails("It fails.");
        model.setEmail("ana@example.com");
    }
    static QList<QByteArray> keptCopies()
    {
        QList<QByteArray> copies;
        const QDir folder(AppPaths::applicationSupportDirectory());
        for (const QString &name : folder.entryList({"Unreadable Support History *.json"}, QDir::Files))
            copies.append(fileBytes(folder.filePath(name)));
        return copies;
    }

    AccountFixture m;
    tavrin::test::FakeFormService m_form;
    QTemporaryDir m_dir;
    std::unique_ptr<VideoCloudAccount> m_account;
};

QTEST_GUILESS_MAIN(SupportAccountTest)
#include "tst_support_account.moc"
