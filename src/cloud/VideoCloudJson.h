#pragma once

#include "VideoCloudError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QUuid>

#include <optional>

// Strict reading of JSON that comes from the account service or from our own files. Every value is
// untrusted: a required key that is missing or null, or a value of the wrong type or range, fails the
// whole document. The first failure is kept; later reads return empty values and change nothing.
class VideoCloudJsonReader
{
public:
    explicit VideoCloudJsonReader(const QJsonObject &object) : m_object(object) {}

    QString text(const QString &key);
    std::optional<QString> optionalText(const QString &key);
    qint64 int64(const QString &key);
    double number(const QString &key);
    bool boolean(const QString &key);
    std::optional<bool> optionalBoolean(const QString &key);
    QUuid uuid(const QString &key);
    QUrl link(const QString &key);
    std::optional<QUrl> optionalLink(const QString &key);
    QJsonObject object(const QString &key);
    QJsonArray array(const QString &key);
    QStringList textList(const QString &key);
    // A date text of the internet date-time form with fractional seconds; `failure` when it does not parse.
    QDateTime fractionalDate(const QString &key, const VideoCloudError &failure);
    std::optional<QDateTime> optionalFractionalDate(const QString &key, const VideoCloudError &failure);

    bool ok() const { return !m_error.has_value(); }
    const VideoCloudError &error() const { return *m_error; }
    void fail(const VideoCloudError &error);

private:
    // The value under key, or nothing (and a recorded failure) when it is missing or null.
    std::optional<QJsonValue> required(const QString &key);
    // The value under key when present and not null.
    std::optional<QJsonValue> present(const QString &key);

    QJsonObject m_object;
    std::optional<VideoCloudError> m_error;
};

namespace VideoCloudJson {

// Parses bytes as one JSON object; anything else (not JSON, an array, trailing garbage) gives nothing.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);
QByteArray compact(const QJsonObject &object);

// A JSON number that is a whole number representable as a signed 64-bit integer.
std::optional<qint64> toInt64(const QJsonValue &value);
// Canonical 8-4-4-4-12 UUID text (either case); braces and other forms are refused.
std::optional<QUuid> parseUuid(const QString &text);
QString uuidText(const QUuid &uuid); // upper case, no braces
QString linkText(const QUrl &url);

// ISO 8601 internet date-time (RFC 3339): "2026-03-01T08:15:00Z", "2026-03-01T08:15:00.250+02:00".
enum class Fraction { Required, Forbidden };
std::optional<QDateTime> parseInternetDateTime(const QString &text, Fraction fraction);
// UTC, whole seconds, "Z" suffix.
QString internetDateTimeText(const QDateTime &date);

// Dates stored as JSON numbers of seconds since 2001-01-01 00:00:00 UTC.
QDateTime dateFromReferenceSeconds(double seconds);
double referenceSecondsFromDate(const QDateTime &date);

} // namespace VideoCloudJson
