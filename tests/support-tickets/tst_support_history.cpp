// The stored sent-ticket history: its JSON, and that bytes nobody can read are never overwritten unkept.
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "VideoSupportHistory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrin::test;

namespace {

VideoAccountSupportTicket ticket(const QString &title, double sentAt, std::optional<QString> message = {})
{
    VideoAccountSupportTicket t;
    t.id = QUuid::createUuid();
    t.title = title;
    t.sentAt = sentAt;
    t.preview = QStringLiteral("preview of ") + title;
    t.email = QStringLiteral("ana@example.com");
    t.photoCount = 2;
    t.message = std::move(message);
    return t;
}

QString dataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tavrin Video Downloader");
}

QStringList keptCopies()
{
    return QDir(dataFolder()).entryList({QStringLiteral("Unreadable Support History *.json")}, QDir::Files);
}

} // namespace

class SupportHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_store = std::make_unique<SettingsStore>(m_env->path(QStringLiteral("settings.json")));
    }
    void cleanup()
    {
        m_store.reset();
        m_env.reset();
    }

    void storedFormIsTheTicketArray()
    {
        const auto first = ticket(QStringLiteral("Download Failed"), 794044800.25, QStringLiteral("It broke\n"));
        const auto second = ticket(QStringLiteral("Other"), 794040000.5);
        QVERIFY(VideoSupportHistory::save(*m_store, {first, second}));

        const QJsonArray array = QJsonDocument::fromJson(m_store->bytesValue("video.support.sentHistory")).array();
        QCOMPARE(array.size(), 2);
        const QJsonObject object = array.at(0).toObject();
        QCOMPARE(object.value("id").toString(), first.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(object.value("sentAt").toDouble(), 794044800.25);
        QCOMPARE(object.value("message").toString(), QStringLiteral("It broke\n"));
        QVERIFY(!array.at(1).toObject().contains("message")); // left out when there is none
        QCOMPARE(VideoSupportHistory::load(*m_store), (QList<VideoAccountSupportTicket>{first, second}));
    }

    void unreadableHistoryReadsEmpty_data()
    {
        QTest::addColumn<QVariant>("stored");
        QJsonObject missingCount = ticket("t", 1).toJson();
        missingCount.remove("photoCount");
        const QJsonArray oneBad{ticket("good", 2).toJson(), missingCount};
        QTest::newRow("one element lacks photoCount") << QVariant(QJsonDocument(oneBad).toJson());
        QTest::newRow("not JSON") << QVariant(QByteArray("[{\"id\":"));
        QTest::newRow("an object") << QVariant(QByteArray("{}"));
        QTest::newRow("text instead of bytes") << QVariant(QStringLiteral("[]"));
    }
    void unreadableHistoryReadsEmpty()
    {
        QFETCH(QVariant, stored);
        QVERIFY(m_store->setValue("video.support.sentHistory", stored));
        QVERIFY(VideoSupportHistory::load(*m_store).isEmpty());
    }

    // One malformed element used to make the next write drop every earlier ticket unseen.
    void unreadableBytesAreKeptBeforeTheFirstWrite()
    {
        QJsonObject bad = ticket("old", 1).toJson();
        bad.remove("photoCount");
        const QByteArray unreadable = QJsonDocument(QJsonArray{ticket("older", 0).toJson(), bad}).toJson();
        m_store->setValue("video.support.sentHistory", unreadable);

        const auto fresh = ticket(QStringLiteral("New"), 5);
        QVERIFY(VideoSupportHistory::save(*m_store, {fresh}));
        QCOMPARE(VideoSupportHistory::load(*m_store), QList<VideoAccountSupportTicket>{fresh});

        const QStringList kept = keptCopies();
        QCOMPARE(kept.size(), 1);
        QFile copy(dataFolder() + u'/' + kept.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), unreadable);
        QCOMPARE(int(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)), 0);

        // Readable now: later writes keep nothing more.
        QVERIFY(VideoSupportHistory::save(*m_store, {}));
        QCOMPARE(keptCopies().size(), 1);
    }

    void noCopyMeansNoOverwrite()
    {
        const QByteArray unreadable("[{\"broken\":true}]");
        m_store->setValue("video.support.sentHistory", unreadable);
        // The data folder's place is taken by a file, so no copy can be made there.
        QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME"));
        QFile blocker(dataFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QVERIFY(!VideoSupportHistory::save(*m_store, {ticket("New", 5)}));
        QCOMPARE(m_store->bytesValue("video.support.sentHistory"), unreadable);
        QVERIFY(!VideoSupportHistory::clear(*m_store));
        QCOMPARE(m_store->bytesValue("video.support.sentHistory"), unreadable);
    }

    void clearKeepsUnreadableBytesAside()
    {
        m_store->setValue("video.support.sentHistory", QByteArray("nonsense"));
        QVERIFY(VideoSupportHistory::clear(*m_store));
        QVERIFY(!m_store->contains("video.support.sentHistory"));
        QCOMPARE(keptCopies().size(), 1);
    }

    void ownersOfTextsOnly_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("entries");
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("texts") << QVariant(QVariantMap{{"A", "u1"}, {"B", "u2"}}) << 2;
        QTest::newRow("one number") << QVariant(QVariantMap{{"A", "u1"}, {"B", 3}}) << 0;
        QTest::newRow("a list") << QVariant(QVariantList{"u1"}) << 0;
    }
    void ownersOfTextsOnly()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, entries);
        m_store->setValue("video.support.ticketOwners", stored);
        QCOMPARE(VideoSupportHistory::loadOwners(*m_store).size(), entries);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<SettingsStore> m_store;
};

QTEST_GUILESS_MAIN(SupportHistoryTest)
#include "tst_support_history.moc"
