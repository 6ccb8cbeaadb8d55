#pragma once

#include <QLatin1String>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The line format in which yt-dlp (through the print and progress templates of the download command
// line), the direct transfer and the runner report a transfer. Each marker starts the line; the fields
// after it are separated by '|', JSON is what yt-dlp's "j" conversion prints.
namespace TransferMarkerLine {
// media id | whole format id | file size or "NA" | JSON array of the requested formats
inline constexpr QLatin1String Plan("ZELTRA_PLAN:");
// media id | format id | JSON progress record ("direct|direct|…" for a direct transfer)
inline constexpr QLatin1String Progress("ZELTRA_PROGRESS:");
// JSON {title, thumbnail, duration}
inline constexpr QLatin1String Metadata("ZELTRA_METADATA:");
// JSON {playlist_index, title, thumbnail, duration, webpage_url}, before each playlist item
inline constexpr QLatin1String Item("ZELTRA_ITEM:");
// the finished file's path, printed by yt-dlp and consumed by the runner
inline constexpr QLatin1String File("ZELTRA_FILE:");
// the committed file's path in the download folder, printed by the runner
inline constexpr QLatin1String Committed("ZELTRA_COMMITTED:");
} // namespace TransferMarkerLine

// Captures 1…N of the first match of `expression` in `text`; none without a match or when the
// expression is invalid or has fewer than N groups.
template <int N>
std::optional<std::array<QString, N>> firstRegexMatch(const QRegularExpression &expression, QStringView text)
{
    if (!expression.isValid() || expression.captureCount() < N)
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    std::array<QString, N> captures;
    for (int i = 0; i < N; ++i)
        captures[i] = match.captured(i + 1);
    return captures;
}

// Splits `text` at its first `separators` '|' characters, keeping empty fields; none unless exactly
// separators + 1 fields result (the last one holds the rest, '|' included).
template <int Separators>
std::optional<std::array<QStringView, Separators + 1>> splitMarkerFields(QStringView text)
{
    std::array<QStringView, Separators + 1> fields;
    for (int i = 0; i < Separators; ++i) {
        const qsizetype bar = text.indexOf(u'|');
        if (bar < 0)
            return std::nullopt;
        fields[i] = text.left(bar);
        text = text.mid(bar + 1);
    }
    fields[Separators] = text;
    return fields;
}
