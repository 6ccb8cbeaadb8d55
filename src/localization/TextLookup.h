#pragma once

#include "TranslationTables.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class SettingsStore;

// Every user-visible text is written in English and passes through localized() when shown; the
// English text is the key of every translation table. All functions here are safe from any thread.

// Registers the language setting's default ("en"). Called once at start-up, before any view is built.
void registerLanguageDefaults(SettingsStore& store);

// The selection in force: the given language, else the current language override, else the stored
// setting (read on every call), else "en".
QString currentLanguageSelection(const std::optional<QString>& language = std::nullopt);

// The text to show for the English text in the selected language. Never fails: a text no table holds
// comes back as written, after the prefix and count rules.
QString localized(const QString& text, const std::optional<QString>& language = std::nullopt);
// As above, then fills the named placeholders ("{count} of {total} selected") from values.
QString localized(const QString& text, const std::optional<QString>& language, const QVariantMap& values);

// The lookup for an already resolved language code, over the given tables.
QString localizedForCode(const QString& text, const QString& code,
                         const TranslationTables& tables = TranslationTables::shared());

// The table steps of the lookup without the fallback rules: the three tables, then (for zh-Hant) the
// Simplified text converted to Traditional script, then the built-in English text.
std::optional<QString> translation(const QString& text, const QString& code,
                                   const TranslationTables& tables = TranslationTables::shared());
// The first of those steps alone: built-in table, core labels, JSON table.
std::optional<QString> tableTranslation(const QString& text, const QString& code,
                                        const TranslationTables& tables = TranslationTables::shared());

// Replaces each "{name}" whose name is in values by the value's text, in one left-to-right pass:
// inserted values are never scanned again, and unknown placeholders stay as they are.
QString fillPlaceholders(const QString& text, const QVariantMap& values);

// Simplified to Traditional Chinese script (ICU "Hans-Hant"); nothing when the conversion fails.
std::optional<QString> hansToHant(const QString& text);

// A language that lookups on the current thread use while the scope lives (none is bound by default).
std::optional<QString> currentLanguageOverride();
class LanguageOverrideScope
{
public:
    explicit LanguageOverrideScope(const QString& language);
    ~LanguageOverrideScope();
    LanguageOverrideScope(const LanguageOverrideScope&) = delete;
    LanguageOverrideScope& operator=(const LanguageOverrideScope&) = delete;

private:
    std::optional<QString> m_previous;
};
