#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The user-interface language choice. Declaration order is the order of the language picker.
enum class VideoLanguage {
    system, en, ne, ja, hi, chinese, traditionalChinese, es, fr, ar, bn, pt, ru, de, ko, it, tr, vi, th,
    id, ms, fil, ur, pa, ta, te, mr, gu, fa, pl, uk, nl, sv, nb, da, fi, cs, el, he, hu, ro, sk, bg, hr,
    sr, sw, af, si, my, km, lo,
};

namespace VideoLanguages {

inline constexpr auto SettingKey = "video.language";
inline constexpr auto DefaultSelection = "en";

// All 51 choices in picker order.
const QList<VideoLanguage>& allCases();
// The stored code ("system", "en", …, "zh-Hans", "zh-Hant").
QString code(VideoLanguage language);
// Exact, case-sensitive match against the 51 codes.
std::optional<VideoLanguage> fromCode(const QString& code);
// The picker label; a code without an entry shows as itself.
QString displayName(const QString& code);
inline QString displayName(VideoLanguage language) { return displayName(code(language)); }

} // namespace VideoLanguages

// Turns a selection (a code, or "system") into one of the 50 language codes. preferredLanguages is the
// system's ordered list of language identifiers (en-US, zh-Hant-TW, pt_BR…). Anything unknown gives "en".
QString resolvedLanguageCode(const QString& selection, const QStringList& preferredLanguages);

// The desktop's ordered preferred languages (from LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Thread-safe.
QStringList systemPreferredLanguages();

// The locale identifier used for dates, numbers and sizes: "en_US" for English, "ne_NP" for Nepali,
// the code itself otherwise; and the locale made from it.
QString videoLocaleName(const QString& selection, const QStringList& preferredLanguages);
QLocale videoLocale(const QString& selection, const QStringList& preferredLanguages);

// A date as medium date and short time (ICU's patterns) in the locale of the language selection and the
// current time zone, so it follows the interface language rather than the system's region settings.
QString mediumDateTimeText(const QDateTime& date, const QString& selection);
