// Checks that the translation data is well formed, and reports how much of it each language has.
// The report is information only: a language with few texts fails nothing, since untranslated texts
// show in English.
#include "TextLookup.h"
#include "VideoLanguage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

QByteArray resource(const QString& name)
{
    QFile file(":/translations/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList languageCodes()
{
    QStringList codes;
    for (VideoLanguage language : VideoLanguages::allCases())
        if (language != VideoLanguage::system)
            codes << VideoLanguages::code(language);
    return codes;
}

QSet<QString> placeholdersIn(const QString& text)
{
    static const QRegularExpression pattern("\\{[A-Za-z]+\\}");
    QSet<QString> names;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured());
    return names;
}

// Every English text the tables know: the built-in keys and the keys of the JSON table's English member.
QSet<QString> allKeys()
{
    const TranslationTables& tables = TranslationTables::shared();
    QSet<QString> keys;
    for (auto it = tables.builtIn().begin(); it != tables.builtIn().end(); ++it)
        keys.insert(it.key());
    const QHash<QString, QString> english = tables.json().value("en");
    for (auto it = english.begin(); it != english.end(); ++it)
        keys.insert(it.key());
    return keys;
}

} // namespace

class TranslationCoverageTest : public QObject {
    Q_OBJECT
private slots:
    void builtInTableIsWellFormed();
    void coreLabelRowsAreWellFormed();
    void jsonTableIsWellFormed();
    void reportCoverage();
};

void TranslationCoverageTest::builtInTableIsWellFormed()
{
    const QJsonArray entries = QJsonDocument::fromJson(resource("builtin.json")).array();
    QVERIFY(!entries.isEmpty());
    const QStringList codes = languageCodes();
    QSet<QString> keys;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value("en").toString();
        QVERIFY2(!key.isEmpty(), "an entry without its English text");
        QVERIFY2(!keys.contains(key), qPrintable("duplicate key " + key));
        keys.insert(key);
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            QVERIFY2(codes.contains(it.key()), qPrintable(key + ": unknown code " + it.key()));
            QVERIFY2(it.value().isString() && !it.value().toString().isEmpty(), qPrintable(key + " in " + it.key()));
            QCOMPARE(placeholdersIn(it.value().toString()), placeholdersIn(key));
        }
    }
    QCOMPARE(TranslationTables::shared().builtIn().size(), keys.size());
    for (const QString& label : coreLabelKeys())
        QVERIFY2(keys.contains(label), qPrintable(label));
}

void TranslationCoverageTest::coreLabelRowsAreWellFormed()
{
    const QStringList codes = languageCodes();
    QSet<QString> seen;
    for (const QByteArray& line : resource("core-labels.txt").split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        QCOMPARE(fields.size(), 2);
        const QString code = QString::fromUtf8(fields[0]);
        QVERIFY2(codes.contains(code), qPrintable(code));
        QVERIFY2(!seen.contains(code), qPrintable("two rows for " + code));
        seen.insert(code);
        const QStringList labels = QString::fromUtf8(fields[1]).split('|');
        QCOMPARE(labels.size(), 12);
        for (const QString& label : labels)
            QVERIFY2(!label.trimmed().isEmpty(), qPrintable(code));
        const auto parsed = TranslationTables::shared().coreLabels().value(code);
        QCOMPARE(parsed.value("Settings"), labels.first());
        QCOMPARE(parsed.value("Help & Support"), labels.last());
    }
    QCOMPARE(TranslationTables::shared().coreLabels().value("de").value("Settings"), QStringLiteral("Einstellungen"));
}

void TranslationCoverageTest::jsonTableIsWellFormed()
{
    const QByteArray text = resource("translations.json");
    QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
    const LanguageTranslations& json = TranslationTables::shared().json();
    QVERIFY2(!json.isEmpty(), "the JSON table does not decode");
    const QStringList codes = languageCodes();
    QCOMPARE(json.size(), codes.size());
    const QSet<QString> keys = allKeys();
    for (auto language = json.begin(); language != json.end(); ++language) {
        QVERIFY2(codes.contains(language.key()), qPrintable(language.key()));
        for (auto it = language->begin(); it != language->end(); ++it) {
            const QString where = language.key() + ": " + it.key();
            QVERIFY2(keys.contains(it.key()), qPrintable("not an English text of the program: " + where));
            QVERIFY2(!it.value().isEmpty(), qPrintable(where));
            QCOMPARE(placeholdersIn(it.value()), placeholdersIn(it.key()));
            if (language.key() == "en")
                QCOMPARE(it.value(), it.key());
        }
    }
}

void TranslationCoverageTest::reportCoverage()
{
    const TranslationTables& tables = TranslationTables::shared();
    const QSet<QString> keys = allKeys();
    qInfo().noquote() << QStringLiteral("%1 English texts; per language: built-in, core labels, JSON, converted, total")
                             .arg(keys.size());
    for (const QString& code : languageCodes()) {
        int builtIn = 0, core = 0, json = 0, converted = 0;
        for (const QString& key : keys) {
            if (code != "en" && tables.builtIn().value(key).contains(code))
                ++builtIn;
            else if (code == "en" && tables.builtIn().contains(key))
                ++builtIn;
            else if (tables.coreLabels().value(code).contains(key))
                ++core;
            else if (tables.json().value(code).contains(key))
                ++json;
            else if (code == "zh-Hant" && tables.builtIn().value(key).contains("zh-Hans"))
                ++converted;
        }
        const int total = builtIn + core + json + converted;
        qInfo().noquote() << QStringLiteral("%1 %2 %3 %4 %5 %6/%7 (%8%)")
                                 .arg(code, -8)
                                 .arg(builtIn, 4)
                                 .arg(core, 3)
                                 .arg(json, 4)
                                 .arg(converted, 3)
                                 .arg(total, 4)
                                 .arg(keys.size())
                                 .arg(100.0 * total / keys.size(), 0, 'f', 1);
    }
}

QTEST_GUILESS_MAIN(TranslationCoverageTest)
#include "tst_translation_coverage.moc"
