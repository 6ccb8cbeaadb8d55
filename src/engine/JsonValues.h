#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

#include <cmath>
#include <optional>

// Reading numbers from untrusted JSON (yt-dlp output is whatever the site sent). Byte counts, fragment
// numbers and speeds above 2^53 are out of range: no real transfer has them, and bounding them keeps
// every sum finite and exact enough.
namespace JsonValues {

inline constexpr double MaxCount = 9007199254740992.0; // 2^53

inline std::optional<double> count(const QJsonValue &value, bool allowZero)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number > MaxCount || number < 0 || (!allowZero && number == 0))
        return std::nullopt;
    return number;
}
inline std::optional<double> positive(const QJsonValue &value) { return count(value, false); }
inline std::optional<double> nonNegative(const QJsonValue &value) { return count(value, true); }

// The JSON text of a marker line as a document; none when it does not parse.
inline std::optional<QJsonDocument> parse(QStringView text)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

inline std::optional<QJsonObject> parseObject(QStringView text)
{
    const auto document = parse(text);
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

} // namespace JsonValues
