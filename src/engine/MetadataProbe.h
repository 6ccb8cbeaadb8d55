#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

class VideoDownloadCancellation;

// What yt-dlp said about a link: its single JSON document, or a message for the user. Both are absent
// when the probe was cancelled or failed without anything to say.
struct ProbeResult {
    std::optional<QByteArray> json;
    std::optional<QString> message;

    bool operator==(const ProbeResult &) const = default;
};

// The failure text when a desktop browser's cookies could not be read and the public retry failed too.
inline const QString publicRetryFailedText = QStringLiteral(
    "The selected browser’s cookies could not be read. Public access was tried. For a sign-in-required "
    "video, try the Built-in Browser session.");

// yt-dlp's arguments for a probe; the link comes last, after "--".
QStringList probeArguments(const QString &link, std::optional<int> playlistItem, bool flatPlaylist,
                           const QStringList &sessionArguments);

// Runs yt-dlp without downloading and blocks until it has exited: call it off the main thread. A caller
// that needs a deadline cancels the handle; the result is then empty.
ProbeResult runMetadataProbe(const QString &enginePath, const QString &link, std::optional<int> playlistItem,
                             bool flatPlaylist, const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                             const QStringList &sessionArguments);

// The probe plus two recoveries: without cookies when the desktop browser's cookies could not be read,
// and, for a YouTube link when a preset is given, with other player clients.
ProbeResult probeWithFallbacks(const QString &enginePath, const QString &link, std::optional<int> playlistItem,
                               bool flatPlaylist, const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                               const QStringList &sessionArguments, const std::optional<QString> &preset);

// The failure asks the user to sign in (or to use a browser's cookies).
bool isLoginRequiredMessage(const QString &text);
// The last line that contains "ERROR:" anywhere.
std::optional<QString> lastErrorLine(const QList<QStringView> &lines);
// The probe's short text for one "ERROR:" line: the HTTP status, a time-out, or the line itself.
QString probeErrorMessage(const QString &errorLine);
// The exception line that ends a Python traceback in `lines` (how yt-dlp reports some failures, such as
// unreadable browser cookies on Linux, without an "ERROR:" line); none without a traceback.
std::optional<QString> tracebackLastLine(const QList<QStringView> &lines);

// yt-dlp's arguments that make it try YouTube's other player clients; they replace the cookie arguments.
QStringList playerClientArguments();
