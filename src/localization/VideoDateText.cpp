#include "VideoDateText.h"

#include "VideoLanguage.h"

#include <QLocale>

#include <unicode/udat.h>

namespace {

UDateFormatStyle icuStyle(VideoDateStyle style)
{
    switch (style) {
    case VideoDateStyle::None:
        return UDAT_NONE;
    case VideoDateStyle::Short:
        return UDAT_SHORT;
    case VideoDateStyle::Medium:
        return UDAT_MEDIUM;
    case VideoDateStyle::Long:
        return UDAT_LONG;
    case VideoDateStyle::Full:
        return UDAT_FULL;
    }
    return UDAT_NONE;
}

const UChar *utf16(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

QString videoDateText(const QDateTime &date, const QString &localeName, const QTimeZone &zone,
                      VideoDateStyle dateStyle, VideoDateStyle timeStyle, const QString &pattern)
{
    QString locale = localeName;
    locale.replace(u'-', u'_');
    const QByteArray localeID = locale.toLatin1();
    const QString zoneID = QString::fromUtf8(zone.id());
    const bool patterned = !pattern.isEmpty();
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(patterned ? UDAT_PATTERN : icuStyle(timeStyle),
                                    patterned ? UDAT_PATTERN : icuStyle(dateStyle), localeID.constData(),
                                    utf16(zoneID), int32_t(zoneID.size()), patterned ? utf16(pattern) : nullptr,
                                    patterned ? int32_t(pattern.size()) : -1, &status);
    const auto fallback = [&] { return QLocale(locale).toString(date.toTimeZone(zone), QLocale::ShortFormat); };
    if (U_FAILURE(status))
        return fallback();
    UChar buffer[256];
    const int32_t length = udat_format(format, UDate(date.toMSecsSinceEpoch()), buffer, 256, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status))
        return fallback();
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

QString historyDateString(const QDateTime &date, const QString &language)
{
    return mediumDateTimeText(date, language);
}
