#include "VideoLanguage.h"

#include "VideoDateText.h"

#include <QHash>
#include <QMutex>
#include <QTimeZone>


namespace {

struct LanguageRow {
    VideoLanguage language;
    const char* code;
    const char* displayName;
};

const LanguageRow kLanguages[] = {
    {VideoLanguage::system, "system", "🌐 System Default"},
    {VideoLanguage::en, "en", "🇺🇸 English"},
    {VideoLanguage::ne, "ne", "🇳🇵 नेपाली (Nepali)"},
    {VideoLanguage::ja, "ja", "🇯🇵 日本語 (Japanese)"},
    {VideoLanguage::hi, "hi", "🇮🇳 हिन्दी (Hindi)"},
    {VideoLanguage::chinese, "zh-Hans", "🇨🇳 简体中文 (Chinese Simplified)"},
    {VideoLanguage::traditionalChinese, "zh-Hant", "🇹🇼 繁體中文 (Chinese Traditional)"},
    {VideoLanguage::es, "es", "🇪🇸 Español (Spanish)"},
    {VideoLanguage::fr, "fr", "🇫🇷 Français (French)"},
    {VideoLanguage::ar, "ar", "🇸🇦 العربية (Arabic)"},
    {VideoLanguage::bn, "bn", "🇧🇩 বাংলা (Bengali)"},
    {VideoLanguage::pt, "pt", "🇵🇹 Português (Portuguese)"},
    {VideoLanguage::ru, "ru", "🇷🇺 Русский (Russian)"},
    {VideoLanguage::de, "de", "🇩🇪 Deutsch (German)"},
    {VideoLanguage::ko, "ko", "🇰🇷 한국어 (Korean)"},
    {VideoLanguage::it, "it", "🇮🇹 Italiano (Italian)"},
    {VideoLanguage::tr, "tr", "🇹🇷 Türkçe (Turkish)"},
    {VideoLanguage::vi, "vi", "🇻🇳 Tiếng Việt (Vietnamese)"},
    {VideoLanguage::th, "th", "🇹🇭 ไทย (Thai)"},
    {VideoLanguage::id, "id", "🇮🇩 Bahasa Indonesia (Indonesian)"},
    {VideoLanguage::ms, "ms", "🇲🇾 Bahasa Melayu (Malay)"},
    {VideoLanguage::fil, "fil", "🇵🇭 Filipino (Tagalog)"},
    {VideoLanguage::ur, "ur", "🇵🇰 اردو (Urdu)"},
    {VideoLanguage::pa, "pa", "🇮🇳 ਪੰਜਾਬੀ (Punjabi)"},
    {VideoLanguage::ta, "ta", "🇮🇳 தமிழ் (Tamil)"},
    {VideoLanguage::te, "te", "🇮🇳 తెలుగు (Telugu)"},
    {VideoLanguage::mr, "mr", "🇮🇳 मराठी (Marathi)"},
    {VideoLanguage::gu, "gu", "🇮🇳 ગુજરાતી (Gujarati)"},
    {VideoLanguage::fa, "fa", "🇮🇷 فارسی (Persian)"},
    {VideoLanguage::pl, "pl", "🇵🇱 Polski (Polish)"},
    {VideoLanguage::uk, "uk", "🇺🇦 Українська (Ukrainian)"},
    {VideoLanguage::nl, "nl", "🇳🇱 Nederlands (Dutch)"},
    {VideoLanguage::sv, "sv", "🇸🇪 Svenska (Swedish)"},
    {VideoLanguage::nb, "nb", "🇳🇴 Norsk (Norwegian)"},
    {VideoLanguage::da, "da", "🇩🇰 Dansk (Danish)"},
    {VideoLanguage::fi, "fi", "🇫🇮 Suomi (Finnish)"},
    {VideoLanguage::cs, "cs", "🇨🇿 Čeština (Czech)"},
    {VideoLanguage::el, "el", "🇬🇷 Ελληνικά (Greek)"},
    {VideoLanguage::he, "he", "🇮🇱 עברית (Hebrew)"},
    {VideoLanguage::hu, "hu", "🇭🇺 Magyar (Hungarian)"},
    {VideoLanguage::ro, "ro", "🇷🇴 Română (Romanian)"},
    {VideoLanguage::sk, "sk", "🇸🇰 Slovenčina (Slovak)"},
    {VideoLanguage::bg, "bg", "🇧🇬 Български (Bulgarian)"},
    {VideoLanguage::hr, "hr", "🇭🇷 Hrvatski (Croatian)"},
    {VideoLanguage::sr, "sr", "🇷🇸 Српски (Serbian)"},
    {VideoLanguage::sw, "sw", "🇰🇪 Kiswahili (Swahili)"},
    {VideoLanguage::af, "af", "🇿🇦 Afrikaans"},
    {VideoLanguage::si, "si", "🇱🇰 සිංහල (Sinhala)"},
    {VideoLanguage::my, "my", "🇲🇲 မြန်မာ (Burmese)"},
    {VideoLanguage::km, "km", "🇰🇭 ខ្មែរ (Khmer)"},
    {VideoLanguage::lo, "lo", "🇱🇦 ລາວ (Lao)"},
};
static_assert(std::size(kLanguages) == 51);

struct LanguageMaps {
    QHash<QString, VideoLanguage> byCode;
    QHash<QString, QString> displayNames;
    QList<VideoLanguage> all;
    LanguageMaps()
    {
        for (const LanguageRow& row : kLanguages) {
            byCode.insert(QString::fromUtf8(row.code), row.language);
            displayNames.insert(QString::fromUtf8(row.code), QString::fromUtf8(row.displayName));
            all.append(row.language);
        }
    }
};

// Built once; C++ guarantees the static is initialised safely against concurrent first use.
const LanguageMaps& maps()
{
    static const LanguageMaps instance;
    return instance;
}

QString aliasFor(const QString& piece)
{
    static const QHash<QString, QString> aliases{
        {"tl", "fil"}, {"no", "nb"}, {"nn", "nb"}, {"iw", "he"}, {"in", "id"}};
    return aliases.value(piece, piece);
}

bool isLanguageCode(const QString& code)
{
    const auto language = VideoLanguages::fromCode(code);
    return language && *language != VideoLanguage::system;
}

} // namespace

const QList<VideoLanguage>& VideoLanguages::allCases()
{
    return maps().all;
}

QString VideoLanguages::code(VideoLanguage language)
{
    return QString::fromUtf8(kLanguages[static_cast<int>(language)].code);
}

std::optional<VideoLanguage> VideoLanguages::fromCode(const QString& code)
{
    const auto it = maps().byCode.constFind(code);
    if (it == maps().byCode.cend())
        return std::nullopt;
    return *it;
}

QString VideoLanguages::displayName(const QString& code)
{
    return maps().displayNames.value(code, code);
}

QString resolvedLanguageCode(const QString& selection, const QStringList& preferredLanguages)
{
    if (isLanguageCode(selection))
        return selection;
    if (selection != QLatin1String("system"))
        return QStringLiteral("en");
    for (const QString& entry : preferredLanguages) {
        const QStringList pieces =
            entry.toLower().replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        if (pieces.first() == QLatin1String("zh")) {
            if (pieces.contains(QLatin1String("hant")))
                return QStringLiteral("zh-Hant");
            if (pieces.contains(QLatin1String("hans")))
                return QStringLiteral("zh-Hans");
            for (const char* region : {"tw", "hk", "mo"})
                if (pieces.contains(QLatin1String(region)))
                    return QStringLiteral("zh-Hant");
            return QStringLiteral("zh-Hans");
        }
        const QString candidate = aliasFor(pieces.first());
        if (isLanguageCode(candidate))
            return candidate;
    }
    return QStringLiteral("en");
}

QStringList systemPreferredLanguages()
{
    // QLocale::system() keeps process-wide state; one caller at a time keeps it safe from any thread.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    return QLocale::system().uiLanguages();
}

QString videoLocaleName(const QString& selection, const QStringList& preferredLanguages)
{
    const QString code = resolvedLanguageCode(selection, preferredLanguages);
    if (code == QLatin1String("en"))
        return QStringLiteral("en_US");
    if (code == QLatin1String("ne"))
        return QStringLiteral("ne_NP");
    return code;
}

QLocale videoLocale(const QString& selection, const QStringList& preferredLanguages)
{
    return QLocale(videoLocaleName(selection, preferredLanguages));
}

QString mediumDateTimeText(const QDateTime& date, const QString& selection)
{
    return videoDateText(date, videoLocaleName(selection, systemPreferredLanguages()), QTimeZone::systemTimeZone(),
                         VideoDateStyle::Medium, VideoDateStyle::Short);
}
