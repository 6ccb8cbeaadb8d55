#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Dates as the views show them, formatted by ICU in the locale of the language selection, so that every
// language gets its own conventions (and English the CLDR forms, narrow no-break space before AM/PM).

enum class VideoDateStyle { None, Short, Medium, Long, Full };

// `date` in `zone` for the locale `localeName` ("en_US", "de", "zh_Hans"…): with an ICU pattern when
// one is given, else in the date and time styles. Never fails: without ICU's help it falls back to Qt's
// short form of the locale.
QString videoDateText(const QDateTime &date, const QString &localeName, const QTimeZone &zone,
                      VideoDateStyle dateStyle, VideoDateStyle timeStyle, const QString &pattern = {});

// The date of a history row: mediumDateTimeText (medium date and short time in the locale of the
// language selection, a code or "system", and the current time zone).
QString historyDateString(const QDateTime &date, const QString &language);
