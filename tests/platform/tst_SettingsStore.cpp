#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QJsonObject readJsonObject(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

QJsonValue parseJsonValue(const QByteArray& text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesSurviveRestartWithTheirTypes_data();
    void valuesSurviveRestartWithTheirTypes();
    void typedGetters();
    void handEditedFileIsReadAndNothingIsLost();
    void unsupportedValuesAreRefused_data();
    void unsupportedValuesAreRefused();
    void defaultsAndRemoval();
    void changeSignal_data();
    void changeSignal();
    void changeSignalFromAnotherThread();

    void writesAreCoalesced();
    void flushWritesAtOnce();
    void destructionFlushes();
    void quitFlushes();
    void changeFromAnotherThreadIsSaved();
    void unchangedStoreLeavesFileAlone();
    void concurrentReadsWhileWriting();

    void missingFileGivesEmptyStore();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void secondCorruptionKeepsTheFirst();

    void modesAreOwnerOnly_data();
    void modesAreOwnerOnly();
    void defaultPathFollowsXdg();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_path;
};

void SettingsStoreTest::init()
{
    // Any warning we did not announce with ignoreMessage is a fault (a timer started from the wrong
    // thread, a refused value...).
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(QStringLiteral("config/Tavrin Video Downloader"));
    m_path = m_folder + "/settings.json";
}

void SettingsStoreTest::cleanup()
{
    m_dir.reset();
    ::umask(022);
}

void SettingsStoreTest::valuesSurviveRestartWithTheirTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // as read back, in memory and after a restart
    QTest::addColumn<QByteArray>("json");   // the value in the file

    const QByteArray binary("\0\x01\xfe\xff", 4);
    QTest::newRow("true") << QVariant(true) << QVariant(true) << QByteArray("true");
    QTest::newRow("false") << QVariant(false) << QVariant(false) << QByteArray("false");
    QTest::newRow("int") << QVariant(42) << QVariant(qint64(42)) << QByteArray("42");
    QTest::newRow("negative") << QVariant(qint64(-7)) << QVariant(qint64(-7)) << QByteArray("-7");
    QTest::newRow("beyond double precision") << QVariant(qint64(9007199254740993LL))
                                             << QVariant(qint64(9007199254740993LL))
                                             << QByteArray("9007199254740993");
    QTest::newRow("unsigned") << QVariant(quint32(4000000000u)) << QVariant(qint64(4000000000LL))
                              << QByteArray("4000000000");
    QTest::newRow("fraction") << QVariant(2.5) << QVariant(2.5) << QByteArray("2.5");
    QTest::newRow("whole double") << QVariant(3.0) << QVariant(qint64(3)) << QByteArray("3");
    QTest::newRow("text") << QVariant(QStringLiteral("héllo \"wörld\"\n✓")) << QVariant(QStringLiteral("héllo \"wörld\"\n✓"))
                          << QByteArray("\"héllo \\\"wörld\\\"\\n✓\"");
    QTest::newRow("empty text") << QVariant(QString("")) << QVariant(QString("")) << QByteArray("\"\"");
    QTest::newRow("text like a number") << QVariant(QStringLiteral("12")) << QVariant(QStringLiteral("12"))
                                        << QByteArray("\"12\"");
    QTest::newRow("bytes") << QVariant(binary) << QVariant(binary) << QByteArray("{\"base64\": \"AAH+/w==\"}");
    QTest::newRow("empty bytes") << QVariant(QByteArray()) << QVariant(QByteArray())
                                 << QByteArray("{\"base64\": \"\"}");
    QTest::newRow("string list") << QVariant(QStringList{"a", "b c"}) << QVariant(QVariantList{"a", "b c"})
                                 << QByteArray("[\"a\", \"b c\"]");
    QTest::newRow("empty list") << QVariant(QStringList{}) << QVariant(QVariantList{}) << QByteArray("[]");
    QTest::newRow("mixed list") << QVariant(QVariantList{1, true, binary, QVariantList{"x"}})
                                << QVariant(QVariantList{qint64(1), true, binary, QVariantList{"x"}})
                                << QByteArray("[1, true, {\"base64\": \"AAH+/w==\"}, [\"x\"]]");
    QTest::newRow("map") << QVariant(QVariantMap{{"n", 1}, {"s", "t"}, {"l", QStringList{"u"}}})
                         << QVariant(QVariantMap{{"n", qint64(1)}, {"s", "t"}, {"l", QVariantList{"u"}}})
                         << QByteArray("{\"n\": 1, \"s\": \"t\", \"l\": [\"u\"]}");
    QTest::newRow("hash") << QVariant(QVariantHash{{"k", false}}) << QVariant(QVariantMap{{"k", false}})
                          << QByteArray("{\"k\": false}");
}

void SettingsStoreTest::valuesSurviveRestartWithTheirTypes()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(QByteArray, json);
    const QString key = QStringLiteral("some.key");
    {
        SettingsStore store(m_path);
        QVERIFY(store.setValue(key, value));
        QCOMPARE(store.value(key).metaType(), expected.metaType());
        QCOMPARE(store.value(key), expected);
        QVERIFY(store.flush());
    }
    const QJsonObject onDisk = readJsonObject(m_path);
    QCOMPARE(onDisk.keys(), QStringList{key});
    QCOMPARE(onDisk.value(key), parseJsonValue(json));
    // Whole numbers must be written as integers, not as doubles that round large values.
    if (expected.typeId() == QMetaType::LongLong)
        QVERIFY(readFile(m_path).contains("\"some.key\": " + json + "\n"));
    QVERIFY2(readFile(m_path).contains("\n    \"some.key\""), "the file is indented for people");

    SettingsStore restarted(m_path);
    QVERIFY(restarted.loadProblem().isEmpty());
    QVERIFY(restarted.contains(key));
    QCOMPARE(restarted.value(key).metaType(), expected.metaType());
    QCOMPARE(restarted.value(key), expected);
}

void SettingsStoreTest::typedGetters()
{
    SettingsStore store(m_path);
    store.setValue("flag", true);
    store.setValue("count", qint64(1) << 40);
    store.setValue("name", "Tavrin");
    store.setValue("blob", QByteArray("\x00\x01", 2));
    store.setValue("list", QStringList{"x", "y"});
    store.setValue("mixed", QVariantList{"x", 1});

    QCOMPARE(store.boolValue("flag"), true);
    QCOMPARE(store.intValue("count"), qint64(1) << 40);
    QCOMPARE(store.stringValue("name"), QStringLiteral("Tavrin"));
    QCOMPARE(store.bytesValue("blob"), QByteArray("\x00\x01", 2));
    QCOMPARE(store.stringListValue("list"), (QStringList{"x", "y"}));

    // Absent keys and values of another kind give empty results, not garbage.
    QCOMPARE(store.boolValue("absent"), false);
    QCOMPARE(store.intValue("absent"), qint64(0));
    QVERIFY(store.stringValue("absent").isNull());
    QVERIFY(!store.value("absent").isValid());
    QVERIFY(store.bytesValue("name").isEmpty());
    QVERIFY(store.stringValue("blob").isEmpty());
    QVERIFY(store.stringValue("list").isEmpty());
    QVERIFY(store.stringListValue("name").isEmpty());
    QVERIFY(store.stringListValue("mixed").isEmpty());
    QCOMPARE(store.stringValue("count"), QString::number(qint64(1) << 40));
}

// What a person may leave in the file: other spacing, nulls, a broken base64 blob. The store reads what it
// can and writes back everything it did not understand as it was.
void SettingsStoreTest::handEditedFileIsReadAndNothingIsLost()
{
    writeFile(m_path, R"({"flag":true,"count":  12,"ratio":0.25,"name":"x",
        "blob": {"base64": "aGk="}, "broken": {"base64": "not base64!"},
        "nothing": null, "deep": {"a": [1, null, {"base64": "aGk="}]}})");
    {
        SettingsStore store(m_path);
        QVERIFY(store.loadProblem().isEmpty());
        QCOMPARE(store.boolValue("flag"), true);
        QCOMPARE(store.value("count"), QVariant(qint64(12)));
        QCOMPARE(store.value("ratio"), QVariant(0.25));
        QCOMPARE(store.bytesValue("blob"), QByteArray("hi"));
        QCOMPARE(store.value("broken"), QVariant(QVariantMap{{"base64", "not base64!"}}));
        QVERIFY(!store.contains("nothing"));
        QCOMPARE(store.value("deep"),
                 QVariant(QVariantMap{{"a", QVariantList{qint64(1), QVariant(), QByteArray("hi")}}}));
        store.setValue("added", 1);
    }
    const QJsonObject onDisk = readJsonObject(m_path);
    QCOMPARE(onDisk.value("broken"), parseJsonValue(R"({"base64": "not base64!"})"));
    QCOMPARE(onDisk.value("deep"), parseJsonValue(R"({"a": [1, null, {"base64": "aGk="}]})"));
    QCOMPARE(onDisk.value("added"), QJsonValue(1));
    QCOMPARE(onDisk.value("ratio"), QJsonValue(0.25));
}

void SettingsStoreTest::unsupportedValuesAreRefused_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("date") << QVariant(QDateTime::currentDateTimeUtc());
    QTest::newRow("url") << QVariant(QUrl("https://example.invalid/"));
    QTest::newRow("NaN") << QVariant(std::nan(""));
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("too big") << QVariant(std::numeric_limits<quint64>::max());
    QTest::newRow("date in a list") << QVariant(QVariantList{1, QDateTime::currentDateTimeUtc()});
    // Would read back as bytes after a restart.
    QTest::newRow("map shaped like bytes") << QVariant(QVariantMap{{"base64", "aGk="}});
    QTest::newRow("nested map shaped like bytes")
        << QVariant(QVariantMap{{"x", QVariantMap{{"base64", ""}}}});
}

void SettingsStoreTest::unsupportedValuesAreRefused()
{
    QFETCH(QVariant, value);
    SettingsStore store(m_path);
    store.setValue("key", "before");
    QVERIFY(store.flush());
    QSignalSpy spy(&store, &SettingsStore::valueChanged);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not storing \"key\""));
    QVERIFY(!store.setValue("key", value));
    QCOMPARE(store.value("key"), QVariant(QStringLiteral("before")));
    QCOMPARE(spy.count(), 0);
    QVERIFY(store.flush());
    QCOMPARE(readJsonObject(m_path).value("key"), QJsonValue("before"));
}

void SettingsStoreTest::defaultsAndRemoval()
{
    SettingsStore store(m_path);
    store.registerDefaults({{"flag", true}, {"count", 5}, {"name", "default"}});
    QCOMPARE(store.value("flag"), QVariant(true));
    QCOMPARE(store.intValue("count"), qint64(5));
    QVERIFY(!store.contains("flag"));

    store.setValue("flag", false);
    store.setValue("count", 5); // same as the default, still stored on purpose
    QCOMPARE(store.boolValue("flag"), false);
    QVERIFY(store.contains("flag"));
    QVERIFY(store.contains("count"));

    store.registerDefaults({{"flag", false}, {"extra", "e"}}); // merged, not replaced
    QCOMPARE(store.stringValue("name"), QStringLiteral("default"));
    QCOMPARE(store.stringValue("extra"), QStringLiteral("e"));

    store.remove("flag");
    QVERIFY(!store.contains("flag"));
    QCOMPARE(store.value("flag"), QVariant(false)); // the newer default
    store.setValue("name", QVariant()); // an invalid value removes too
    QVERIFY(!store.contains("name"));
    QVERIFY(store.flush());

    // Defaults are never written, so a later version may change them.
    const QJsonObject onDisk = readJsonObject(m_path);
    QCOMPARE(onDisk.keys(), QStringList{"count"});

    SettingsStore restarted(m_path);
    QVERIFY(!restarted.contains("flag"));
    QVERIFY(!restarted.value("flag").isValid()); // nothing registered in this instance
    QCOMPARE(restarted.value("count"), QVariant(qint64(5)));
}

void SettingsStoreTest::changeSignal_data()
{
    QTest::addColumn<QVariant>("fallback"); // registered default, invalid for none
    QTest::addColumn<QVariant>("stored");   // value before the operation, invalid for none
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariant>("operand");
    QTest::addColumn<int>("emissions");

    const QVariant none;
    QTest::newRow("first set") << none << none << "set" << QVariant(1) << 1;
    QTest::newRow("same value") << none << QVariant(1) << "set" << QVariant(1) << 0;
    QTest::newRow("same number, other C++ type") << none << QVariant(1) << "set" << QVariant(qint64(1)) << 0;
    QTest::newRow("same number as whole double") << none << QVariant(1) << "set" << QVariant(1.0) << 0;
    QTest::newRow("other value") << none << QVariant(1) << "set" << QVariant(2) << 1;
    QTest::newRow("bool after int") << none << QVariant(1) << "set" << QVariant(true) << 1;
    QTest::newRow("text after int") << none << QVariant(1) << "set" << QVariant("1") << 1;
    QTest::newRow("same list") << none << QVariant(QStringList{"a"}) << "set" << QVariant(QVariantList{"a"}) << 0;
    QTest::newRow("same bytes") << none << QVariant(QByteArray("x")) << "set" << QVariant(QByteArray("x")) << 0;
    QTest::newRow("set to the default") << QVariant(true) << none << "set" << QVariant(true) << 0;
    QTest::newRow("set away from the default") << QVariant(true) << none << "set" << QVariant(false) << 1;
    QTest::newRow("remove") << none << QVariant(1) << "remove" << none << 1;
    QTest::newRow("remove absent") << none << none << "remove" << none << 0;
    QTest::newRow("remove back to default") << QVariant(true) << QVariant(false) << "remove" << none << 1;
    QTest::newRow("remove equal to default") << QVariant(true) << QVariant(true) << "remove" << none << 0;
    QTest::newRow("set null removes") << none << QVariant(1) << "set" << QVariant::fromValue(nullptr) << 1;
    QTest::newRow("register default") << none << none << "register" << QVariant(3) << 1;
    QTest::newRow("register same default") << QVariant(3) << none << "register" << QVariant(3) << 0;
    QTest::newRow("register default under value") << none << QVariant(1) << "register" << QVariant(3) << 0;
    QTest::newRow("refused value") << none << QVariant(1) << "set" << QVariant(QUrl("x:y")) << 0;
}

void SettingsStoreTest::changeSignal()
{
    QFETCH(QVariant, fallback);
    QFETCH(QVariant, stored);
    QFETCH(QString, operation);
    QFETCH(QVariant, operand);
    QFETCH(int, emissions);

    SettingsStore store(m_path);
    if (fallback.isValid())
        store.registerDefaults({{"key", fallback}});
    if (stored.isValid())
        store.setValue("key", stored);
    QSignalSpy spy(&store, &SettingsStore::valueChanged);

    if (operation == "set") {
        if (operand.typeId() == QMetaType::QUrl)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not storing"));
        store.setValue("key", operand);
    } else if (operation == "remove") {
        store.remove("key");
    } else {
        store.registerDefaults({{"key", operand}});
    }
    store.setValue("other", 99); // another key's change must not count for this one

    int forKey = 0;
    for (const auto& arguments : std::as_const(spy))
        forKey += arguments.at(0).toString() == QLatin1String("key");
    QCOMPARE(forKey, emissions);
}

void SettingsStoreTest::changeSignalFromAnotherThread()
{
    SettingsStore store(m_path);
    QSignalSpy spy(&store, &SettingsStore::valueChanged);
    std::thread([&] {
        store.setValue("key", "a");
        store.setValue("key", "a");
        store.remove("key");
    }).join();
    QCOMPARE(spy.count(), 2);
    QVERIFY(store.flush());
}

void SettingsStoreTest::writesAreCoalesced()
{
    SettingsStore store(m_path);
    for (int i = 0; i < 200; ++i)
        store.setValue("counter", i);
    // Nothing is written while the changes keep coming on this thread…
    QVERIFY(!QFileInfo::exists(m_path));
    // …and the last value lands shortly after, without a flush.
    QTRY_COMPARE_WITH_TIMEOUT(readJsonObject(m_path).value("counter"), QJsonValue(199), 5000);

    // One burst, one write: the file is not replaced again when nothing changed.
    const auto inode = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    };
    const auto firstInode = inode(m_path);
    QTest::qWait(SettingsStore::SaveDelayMs * 2);
    QCOMPARE(inode(m_path), firstInode);
}

void SettingsStoreTest::flushWritesAtOnce()
{
    SettingsStore store(m_path);
    store.setValue("a", 1);
    QVERIFY(store.flush());
    QCOMPARE(readJsonObject(m_path).value("a"), QJsonValue(1));
    store.setValue("a", 2);
    store.remove("a");
    store.setValue("b", "x");
    QVERIFY(store.flush());
    const QJsonObject onDisk = readJsonObject(m_path);
    QVERIFY(!onDisk.contains("a"));
    QCOMPARE(onDisk.value("b"), QJsonValue("x"));
}

void SettingsStoreTest::destructionFlushes()
{
    {
        SettingsStore store(m_path);
        store.setValue("a", true);
        QVERIFY(!QFileInfo::exists(m_path));
    }
    QCOMPARE(readJsonObject(m_path).value("a"), QJsonValue(true));
}

void SettingsStoreTest::quitFlushes()
{
    SettingsStore store(m_path);
    store.setValue("a", "quit");
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QCOMPARE(readJsonObject(m_path).value("a"), QJsonValue("quit"));
}

void SettingsStoreTest::changeFromAnotherThreadIsSaved()
{
    SettingsStore store(m_path);
    std::thread([&] { store.setValue("worker", 7); }).join();
    QTRY_COMPARE_WITH_TIMEOUT(readJsonObject(m_path).value("worker"), QJsonValue(7), 5000);
}

// A store that changed nothing must not rewrite (and so reformat) a file the user wrote.
void SettingsStoreTest::unchangedStoreLeavesFileAlone()
{
    const QByteArray handWritten = "{ \"a\":1,\n\"b\" : \"two\" }\n";
    writeFile(m_path, handWritten);
    {
        SettingsStore store(m_path);
        store.setValue("a", 1); // no change
        QVERIFY(store.flush());
        QTest::qWait(SettingsStore::SaveDelayMs * 2);
    }
    QCOMPARE(readFile(m_path), handWritten);
}

void SettingsStoreTest::concurrentReadsWhileWriting()
{
    SettingsStore store(m_path);
    store.registerDefaults({{"text", "t0"}});
    std::atomic<bool> writing{true};
    std::atomic<int> badReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            for (int i = 0; i < 20000 || writing; ++i) {
                const QString text = store.stringValue("text");
                const QVariant list = store.value("list");
                if (!text.startsWith(u't') || (list.isValid() && list.typeId() != QMetaType::QVariantList))
                    ++badReads;
                store.contains("flag");
                store.boolValue("flag");
                if (i > 1000000)
                    break; // bounded even if the writer stalls
            }
        });
    }
    std::thread writer([&] {
        for (int i = 1; i <= 3000; ++i) {
            store.setValue("text", QStringLiteral("t%1").arg(i));
            store.setValue("list", QStringList(i % 7, QStringLiteral("x")));
            store.setValue("flag", i % 2 == 0);
            if (i % 500 == 250)
                store.remove("text");
        }
        writing = false;
    });
    for (int i = 0; i < 20; ++i)
        QVERIFY(store.flush());
    writer.join();
    for (auto& reader : readers)
        reader.join();
    QCOMPARE(badReads.load(), 0);

    QVERIFY(store.flush());
    const QJsonObject onDisk = readJsonObject(m_path);
    QCOMPARE(onDisk.value("text"), QJsonValue("t3000"));
    QCOMPARE(onDisk.value("flag"), QJsonValue(true));
    QCoreApplication::processEvents(); // the queued save requests find nothing left to do
}

void SettingsStoreTest::missingFileGivesEmptyStore()
{
    {
        SettingsStore store(m_path);
        QVERIFY(store.loadProblem().isEmpty());
        QVERIFY(!store.contains("anything"));
        QCOMPARE(store.filePath(), m_path);
    }
    QVERIFY(!QFileInfo::exists(m_path)); // nothing to save, nothing written
}

void SettingsStoreTest::unreadableFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << "it is empty";
    QTest::newRow("blank") << QByteArray(" \n\t\n") << "it is empty";
    QTest::newRow("cut short") << QByteArray("{\"a\": true, \"b\": ") << "it is not valid JSON";
    QTest::newRow("trailing comma") << QByteArray("{\"a\": true,}") << "it is not valid JSON";
    QTest::newRow("binary") << QByteArray("\0\xff\xfe garbage", 11) << "it is not valid JSON";
    QTest::newRow("array") << QByteArray("[1, 2]") << "it does not hold a JSON object";
    // QJsonDocument refuses a lone scalar outright.
    QTest::newRow("number") << QByteArray("12") << "it is not valid JSON";
    QTest::newRow("string") << QByteArray("\"just text\"") << "it is not valid JSON";
}

void SettingsStoreTest::unreadableFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    writeFile(m_path, content);
    const QString keptAs = m_path + ".corrupt";

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));
    {
        SettingsStore store(m_path);
        QVERIFY(store.loadProblem().contains(reason));
        QVERIFY(store.loadProblem().contains(m_path));
        QVERIFY(store.loadProblem().contains(keptAs));
        QVERIFY(!store.contains("a"));
        QVERIFY(!QFileInfo::exists(m_path));
        QCOMPARE(readFile(keptAs), content);

        store.setValue("a", false);
        QVERIFY(store.flush());
    }
    QCOMPARE(readJsonObject(m_path).value("a"), QJsonValue(false));
    QCOMPARE(readFile(keptAs), content);

    SettingsStore restarted(m_path); // the new file is clean
    QVERIFY(restarted.loadProblem().isEmpty());
    QCOMPARE(restarted.value("a"), QVariant(false));
}

void SettingsStoreTest::secondCorruptionKeepsTheFirst()
{
    const QByteArray first = "{ first broken", second = "[\"second broken\"]", third = "";
    writeFile(m_path, first);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings.json.corrupt”"));
    { SettingsStore store(m_path); }

    writeFile(m_path, second);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings.json.corrupt.2”"));
    {
        SettingsStore store(m_path);
        QVERIFY(store.loadProblem().contains(m_path + ".corrupt.2"));
    }

    writeFile(m_path, third);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings.json.corrupt.3”"));
    { SettingsStore store(m_path); }

    QCOMPARE(readFile(m_path + ".corrupt"), first);
    QCOMPARE(readFile(m_path + ".corrupt.2"), second);
    QCOMPARE(readFile(m_path + ".corrupt.3"), third);
    QVERIFY(QFileInfo::exists(m_path + ".corrupt.3"));
}

void SettingsStoreTest::modesAreOwnerOnly_data()
{
    QTest::addColumn<int>("umaskValue");
    QTest::addColumn<int>("existingFolderMode"); // 0: no folder yet
    QTest::addColumn<int>("existingFileMode");   // 0: no file yet
    QTest::newRow("fresh") << 022 << 0 << 0;
    QTest::newRow("fresh, open umask") << 0 << 0 << 0;
    QTest::newRow("loose folder and file") << 0 << 0755 << 0666;
}

void SettingsStoreTest::modesAreOwnerOnly()
{
    QFETCH(int, umaskValue);
    QFETCH(int, existingFolderMode);
    QFETCH(int, existingFileMode);
    ::umask(mode_t(umaskValue));
    if (existingFolderMode) {
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), mode_t(existingFolderMode)) == 0);
    }
    if (existingFileMode) {
        writeFile(m_path, "{}");
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), mode_t(existingFileMode)) == 0);
    }
    SettingsStore store(m_path);
    store.setValue("a", 1);
    QVERIFY(store.flush());
    QCOMPARE(modeOf(m_folder), 0700);
    QCOMPARE(modeOf(m_path), 0600);
    if (!existingFolderMode)
        QCOMPARE(modeOf(QFileInfo(m_folder).absolutePath()), 0700); // missing parents too
}

void SettingsStoreTest::defaultPathFollowsXdg()
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath("xdg")));
    {
        SettingsStore store;
        QCOMPARE(store.filePath(), m_dir->filePath("xdg/Tavrin Video Downloader/settings.json"));
        store.setValue("a", 1);
    }
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(readJsonObject(m_dir->filePath("xdg/Tavrin Video Downloader/settings.json")).value("a"),
             QJsonValue(1));
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_SettingsStore.moc"
