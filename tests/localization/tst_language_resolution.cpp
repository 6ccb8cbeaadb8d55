#include "VideoLanguage.h"
#include "VideoLanguageEnvironment.h"

#include <QSet>
#include <QtTest>

class LanguageResolutionTest : public QObject {
    Q_OBJECT
private slots:
    void choices();
    void resolution_data();
    void resolution();
    void locale_data();
    void locale();
    void layoutDirection_data();
    void layoutDirection();
};

void LanguageResolutionTest::choices()
{
    const auto& all = VideoLanguages::allCases();
    QCOMPARE(all.size(), 51);
    QCOMPARE(all.first(), VideoLanguage::system);
    QCOMPARE(all.last(), VideoLanguage::lo);

    QSet<QString> codes;
    for (VideoLanguage language : all) {
        const QString code = VideoLanguages::code(language);
        codes.insert(code);
        QCOMPARE(VideoLanguages::fromCode(code), std::optional(language));
        QVERIFY2(!VideoLanguages::displayName(language).isEmpty(), qPrintable(code));
    }
    QCOMPARE(codes.size(), 51);
    QCOMPARE(VideoLanguages::code(VideoLanguage::chinese), QStringLiteral("zh-Hans"));
    QCOMPARE(VideoLanguages::code(VideoLanguage::traditionalChinese), QStringLiteral("zh-Hant"));

    // Exact, case-sensitive matching only.
    QCOMPARE(VideoLanguages::fromCode("zh-hans"), std::nullopt);
    QCOMPARE(VideoLanguages::fromCode("EN"), std::nullopt);
    QCOMPARE(VideoLanguages::fromCode(" en"), std::nullopt);
    QCOMPARE(VideoLanguages::fromCode(""), std::nullopt);

    QCOMPARE(VideoLanguages::displayName(VideoLanguage::system), QStringLiteral("🌐 System Default"));
    QCOMPARE(VideoLanguages::displayName(VideoLanguage::en), QStringLiteral("🇺🇸 English"));
    QCOMPARE(VideoLanguages::displayName(VideoLanguage::traditionalChinese),
             QStringLiteral("🇹🇼 繁體中文 (Chinese Traditional)"));
    QCOMPARE(VideoLanguages::displayName(VideoLanguage::ar), QStringLiteral("🇸🇦 العربية (Arabic)"));
    QCOMPARE(VideoLanguages::displayName(VideoLanguage::af), QStringLiteral("🇿🇦 Afrikaans"));
    QCOMPARE(VideoLanguages::displayName(VideoLanguage::lo), QStringLiteral("🇱🇦 ລາວ (Lao)"));
    QCOMPARE(VideoLanguages::displayName("xx-unknown"), QStringLiteral("xx-unknown"));
    // Only English and Afrikaans carry no English name in parentheses.
    int withoutEnglishName = 0;
    for (VideoLanguage language : all)
        if (language != VideoLanguage::system && !VideoLanguages::displayName(language).endsWith(')'))
            ++withoutEnglishName;
    QCOMPARE(withoutEnglishName, 2);
}

void LanguageResolutionTest::resolution_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("expected");

    const QStringList anyList{"ja-JP"};
    QTest::newRow("explicit code") << "de" << anyList << "de";
    QTest::newRow("explicit zh-Hans") << "zh-Hans" << anyList << "zh-Hans";
    QTest::newRow("wrong case") << "zh-hans" << anyList << "en";
    QTest::newRow("unknown selection") << "xx" << anyList << "en";
    QTest::newRow("empty selection") << "" << anyList << "en";
    QTest::newRow("System in wrong case") << "System" << anyList << "en";

    QTest::newRow("zh-TW") << "system" << QStringList{"zh-TW"} << "zh-Hant";
    QTest::newRow("zh_HK") << "system" << QStringList{"zh_HK"} << "zh-Hant";
    QTest::newRow("zh-MO") << "system" << QStringList{"zh-MO"} << "zh-Hant";
    QTest::newRow("script beats region") << "system" << QStringList{"zh-Hans-HK"} << "zh-Hans";
    QTest::newRow("zh-Hant-CN") << "system" << QStringList{"zh-Hant-CN"} << "zh-Hant";
    QTest::newRow("bare zh") << "system" << QStringList{"zh"} << "zh-Hans";
    QTest::newRow("zh-CN") << "system" << QStringList{"zh-CN"} << "zh-Hans";
    QTest::newRow("pt-BR") << "system" << QStringList{"pt-BR"} << "pt";
    QTest::newRow("no") << "system" << QStringList{"no"} << "nb";
    QTest::newRow("nn_NO") << "system" << QStringList{"nn_NO"} << "nb";
    QTest::newRow("iw-IL") << "system" << QStringList{"iw-IL"} << "he";
    QTest::newRow("in") << "system" << QStringList{"in"} << "id";
    QTest::newRow("tl") << "system" << QStringList{"tl"} << "fil";
    QTest::newRow("upper case FIL-PH") << "system" << QStringList{"FIL-PH"} << "fil";
    QTest::newRow("en-US") << "system" << QStringList{"en-US", "de"} << "en";
    QTest::newRow("first entry undecided") << "system" << QStringList{"xx-YY", "de-AT"} << "de";
    QTest::newRow("empty pieces skipped") << "system" << QStringList{"", "--", "_fr_"} << "fr";
    QTest::newRow("empty list") << "system" << QStringList{} << "en";
    QTest::newRow("only the word system") << "system" << QStringList{"system"} << "en";
    QTest::newRow("POSIX C") << "system" << QStringList{"C"} << "en";
}

void LanguageResolutionTest::resolution()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, preferred);
    QFETCH(QString, expected);
    QCOMPARE(resolvedLanguageCode(selection, preferred), expected);
}

void LanguageResolutionTest::locale_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QLocale::Language>("language");

    QTest::newRow("system en-GB") << "system" << QStringList{"en-GB"} << "en_US" << QLocale::English;
    QTest::newRow("ne") << "ne" << QStringList{} << "ne_NP" << QLocale::Nepali;
    QTest::newRow("fil") << "fil" << QStringList{} << "fil" << QLocale::Filipino;
    QTest::newRow("zh-Hant") << "zh-Hant" << QStringList{} << "zh-Hant" << QLocale::Chinese;
    QTest::newRow("unknown") << "??" << QStringList{} << "en_US" << QLocale::English;
}

void LanguageResolutionTest::locale()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, preferred);
    QFETCH(QString, name);
    QFETCH(QLocale::Language, language);
    QCOMPARE(videoLocaleName(selection, preferred), name);
    QCOMPARE(videoLocale(selection, preferred).language(), language);
}

void LanguageResolutionTest::layoutDirection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<bool>("rightToLeft");

    for (const char* code : {"ar", "fa", "he", "ur"})
        QTest::newRow(code) << code << QStringList{} << true;
    for (const char* code : {"en", "de", "ja", "zh-Hant", "hi", "ps"})
        QTest::newRow(code) << code << QStringList{} << false;
    QTest::newRow("system on Arabic") << "system" << QStringList{"ar-SA"} << true;
    QTest::newRow("system on old Hebrew code") << "system" << QStringList{"iw_IL"} << true;
    QTest::newRow("system on Persian") << "system" << QStringList{"fa-IR"} << true;
    QTest::newRow("system on English") << "system" << QStringList{"en-US"} << false;
}

void LanguageResolutionTest::layoutDirection()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, preferred);
    QFETCH(bool, rightToLeft);
    QCOMPARE(VideoLanguageEnvironment::layoutDirection(selection, preferred),
             rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

QTEST_GUILESS_MAIN(LanguageResolutionTest)
#include "tst_language_resolution.moc"
