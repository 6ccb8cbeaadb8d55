/*
 * Turns JSON values into typed values and back, refusing what does not match exactly. The free
 * functions convert single values and report a mismatch as an empty optional; the reader methods
 * fetch a key from one object, check its JSON type, call those functions where text needs parsing,
 * and record a mismatch through fail(). Because all reads share the stored error, a caller can
 * read a record field by field and look at ok() once at the end. error() dereferences that stored
 * optional, so it may be called only when ok() is false.
 */
#include "VideoCloudJson.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace VideoCloudJson {

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<qint64> toInt64(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    // Qt keeps numbers that do not fit a 64-bit integer, or have a fraction, as doubles.
    const double d = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The cast below is undefined outside the range, so the checks must come first. 2^63 is one
    // more than the largest qint64, hence >=, while -2^63 is itself representable, hence a plain
    // <. A value such as 1.5 fails the trunc test.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= limit || d < -limit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // QUuid::fromString() also takes braces, so the pattern decides and the conversion runs only
    // on text it has matched.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

// QUuid prints lower-case digits, hence toUpper(). parseUuid() reads the result back to the same
// id.
QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The encoded form is plain ASCII, with spaces and other letters percent-encoded.
QString linkText(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded());
}

// The pattern fixes the layout and the Qt types check the values: 2026-02-30 matches the pattern
// but is no valid date and gives nothing. A seconds value of 60 is refused too, as QTime ends at
// 59.
std::optional<QDateTime> parseInternetDateTime(const QString &text, Fraction fraction)
{
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?"
        "(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool hasFraction = match.hasCaptured(7);
    if (hasFraction != (fraction == Fraction::Required))
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int milliseconds = 0;
    // Digits are padded on the right and cut at three, not rounded: ".5" becomes "500", 500 ms,
    // and ".2509" becomes 250 ms.
    if (hasFraction)
        milliseconds = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    int offsetSeconds = 0;
    if (!match.hasCaptured(8)) {
        const int hours = number(10), minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime result(date, time, QTimeZone::utc());
    // Local time minus its offset is UTC: 10:15:00+02:00 has an offset of 7200 seconds and gives
    // 08:15:00. With "Z" the offset has stayed 0. The date-time is already in UTC, so no
    // daylight-saving change can disturb the sum.
    result = result.addSecs(-offsetSeconds).addMSecs(milliseconds);
    return result;
}

// Milliseconds are dropped, so parseInternetDateTime() reads this text with Fraction::Forbidden
// and refuses it with Fraction::Required.
QString internetDateTimeText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

namespace {
constexpr qint64 referenceEpochSeconds = 978307200; // 2001-01-01 00:00:00 UTC in Unix time
// Year 1 to year 9999, the range that the date texts can express.
constexpr double earliestMs = -62135596800000.0;
// This is 9999-12-31 23:59:59 exactly; a fraction after that second is clamped back to it.
constexpr double latestMs = 253402300799000.0;
} // namespace

QDateTime dateFromReferenceSeconds(double seconds)
{
    double ms = (seconds + double(referenceEpochSeconds)) * 1000.0;
    // Infinities go to the end of the range on their side. NaN compares false with 0 and so
    // becomes the earliest date. Clamping before llround() keeps the result within qint64.
    if (!std::isfinite(ms))
        ms = ms > 0 ? latestMs : earliestMs;
    ms = std::clamp(ms, earliestMs, latestMs);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), QTimeZone::utc());
}

// Undoes dateFromReferenceSeconds() to the millisecond: 2001-01-01 00:00:01.500 UTC gives 1.5, and
// earlier dates than 2001 give negative numbers.
double referenceSecondsFromDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpochSeconds);
}

} // namespace VideoCloudJson

void VideoCloudJsonReader::fail(const VideoCloudError &error)
{
    if (!m_error)
        m_error = error;
}

// After a failure every key reads as absent, which is what turns all later reads into no-ops. An
// empty result therefore does not tell "absent" from "failed"; ok() does.
std::optional<QJsonValue> VideoCloudJsonReader::present(const QString &key)
{
    if (m_error)
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

std::optional<QJsonValue> VideoCloudJsonReader::required(const QString &key)
{
    auto value = present(key);
    if (!value)
        fail(VideoCloudError::missingValue());
    return value;
}

QString VideoCloudJsonReader::text(const QString &key)
{
    const auto value = required(key);
    if (value && !value->isString())
        fail(VideoCloudError::wrongFormat());
    // When ok() holds here, value is set, because required() records a failure whenever it returns
    // nothing. The other required reads dereference on the same ground.
    return ok() ? value->toString() : QString();
}

std::optional<QString> VideoCloudJsonReader::optionalText(const QString &key)
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        fail(VideoCloudError::wrongFormat());
        return std::nullopt;
    }
    return value->toString();
}

qint64 VideoCloudJsonReader::int64(const QString &key)
{
    const auto value = required(key);
    if (!value)
        return 0;
    const auto number = VideoCloudJson::toInt64(*value);
    if (!number)
        fail(VideoCloudError::wrongFormat());
    return ok() ? *number : 0;
}

double VideoCloudJsonReader::number(const QString &key)
{
    const auto value = required(key);
    if (!value)
        return 0;
    if (!value->isDouble() || !std::isfinite(value->toDouble()))
        fail(VideoCloudError::wrongFormat());
    return ok() ? value->toDouble() : 0;
}

bool VideoCloudJsonReader::boolean(const QString &key)
{
    const auto value = required(key);
    if (value && !value->isBool())
        fail(VideoCloudError::wrongFormat());
    return ok() && value->toBool();
}

std::optional<bool> VideoCloudJsonReader::optionalBoolean(const QString &key)
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool()) {
        fail(VideoCloudError::wrongFormat());
        return std::nullopt;
    }
    return value->toBool();
}

QUuid VideoCloudJsonReader::uuid(const QString &key)
{
    const QString value = text(key);
    if (!ok())
        return {};
    const auto parsed = VideoCloudJson::parseUuid(value);
    if (!parsed)
        fail(VideoCloudError::wrongFormat());
    return parsed.value_or(QUuid());
}

namespace {
// A scheme is not demanded, so a relative reference such as "a/b" counts as a link.
// cloudItemSourceURL() has the stricter rules.
std::optional<QUrl> parseLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}
} // namespace

QUrl VideoCloudJsonReader::link(const QString &key)
{
    const QString value = text(key);
    if (!ok())
        return {};
    const auto url = parseLink(value);
    if (!url)
        fail(VideoCloudError::wrongFormat());
    return url.value_or(QUrl());
}

// An absent link is fine, but one that is present and malformed, the empty text included, fails
// the document.
std::optional<QUrl> VideoCloudJsonReader::optionalLink(const QString &key)
{
    const auto value = optionalText(key);
    if (!value)
        return std::nullopt;
    const auto url = parseLink(*value);
    if (!url)
        fail(VideoCloudError::wrongFormat());
    return url;
}

QJsonObject VideoCloudJsonReader::object(const QString &key)
{
    const auto value = required(key);
    if (value && !value->isObject())
        fail(VideoCloudError::wrongFormat());
    return ok() ? value->toObject() : QJsonObject();
}

QJsonArray VideoCloudJsonReader::array(const QString &key)
{
    const auto value = required(key);
    if (value && !value->isArray())
        fail(VideoCloudError::wrongFormat());
    return ok() ? value->toArray() : QJsonArray();
}

// One element that is not text drops those already collected. After an earlier failure array() is
// empty and the loop does not run.
QStringList VideoCloudJsonReader::textList(const QString &key)
{
    QStringList result;
    for (const QJsonValue &element : array(key)) {
        if (!element.isString()) {
            fail(VideoCloudError::wrongFormat());
            return {};
        }
        result.append(element.toString());
    }
    return result;
}

QDateTime VideoCloudJsonReader::fractionalDate(const QString &key, const VideoCloudError &failure)
{
    const QString value = text(key);
    if (!ok())
        return {};
    const auto date = VideoCloudJson::parseInternetDateTime(value, VideoCloudJson::Fraction::Required);
    // The caller's own error covers only text that does not parse; a missing value or a wrong type
    // keeps the error that text() recorded.
    if (!date)
        fail(failure);
    return date.value_or(QDateTime());
}

std::optional<QDateTime> VideoCloudJsonReader::optionalFractionalDate(const QString &key,
                                                                       const VideoCloudError &failure)
{
    const auto value = optionalText(key);
    if (!value)
        return std::nullopt;
    const auto date = VideoCloudJson::parseInternetDateTime(*value, VideoCloudJson::Fraction::Required);
    if (!date)
        fail(failure);
    return date;
}
