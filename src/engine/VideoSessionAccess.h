#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <utility>

// How yt-dlp gets site cookies. The raw values are what the settings store holds under
// video.accountMode; "macBrowser" is kept as the stored name of the desktop-browser choice.
enum class VideoAccountMode { off, builtIn, macBrowser };
QString rawValue(VideoAccountMode mode);
std::optional<VideoAccountMode> accountModeFromRaw(QStringView raw);

// The desktop browser whose cookies yt-dlp reads; the raw value is yt-dlp's browser name, stored under
// video.loginBrowser. Linux has no Safari: Firefox takes its place and is the default.
enum class VideoLoginBrowser { firefox, chrome, brave, edge };
inline constexpr VideoLoginBrowser defaultLoginBrowser = VideoLoginBrowser::firefox;
QString rawValue(VideoLoginBrowser browser);
std::optional<VideoLoginBrowser> loginBrowserFromRaw(QStringView raw);
// A stored value; "safari" (from another system) or anything unknown reads as the default.
VideoLoginBrowser loginBrowserFromStored(QStringView raw);

// The cookie arguments of one yt-dlp invocation. Owns the per-transfer cookie file, if any, and removes
// it when it goes away, whether the invocation succeeded, failed or threw.
class SessionArguments {
public:
    SessionArguments() = default;
    SessionArguments(QStringList arguments, QString cookieFile = {});
    SessionArguments(SessionArguments &&other) noexcept;
    SessionArguments &operator=(SessionArguments &&other) noexcept;
    SessionArguments(const SessionArguments &) = delete;
    SessionArguments &operator=(const SessionArguments &) = delete;
    ~SessionArguments();

    const QStringList &arguments() const { return m_arguments; }
    const QString &cookieFile() const { return m_cookieFile; }

private:
    QStringList m_arguments;
    QString m_cookieFile;
};

// The account mode, the browser and the session jar, handed from the model to every yt-dlp invocation.
struct VideoSessionAccess {
    VideoAccountMode mode = VideoAccountMode::off;
    VideoLoginBrowser browser = defaultLoginBrowser;
    QString jar; // the session cookie jar's path

    // The cookie arguments for fetching `link`. In built-in mode the jar's lines of the link's service
    // family go into a new per-transfer file ("transfer-<UUID>.txt" beside the jar): yt-dlp rewrites the
    // file it is given, so it never gets the jar itself. A missing jar, an unparsable link or a site
    // outside the families means no cookies; only a jar that cannot be read or a file that cannot be
    // written fail, with `error` set.
    std::optional<SessionArguments> prepareArguments(const QString &link, QString *error = nullptr) const;

    // Runs `operation(arguments)` exactly once with the cookie arguments and returns its result, removing
    // the per-transfer file afterwards; when they cannot be prepared, returns `onFailure(error message)`
    // without running the operation. One template serves the probe, the size scan and the download run.
    template <typename Operation, typename OnFailure>
    auto withArguments(const QString &link, Operation &&operation, OnFailure &&onFailure) const
        -> std::invoke_result_t<Operation, const QStringList &>
    {
        QString error;
        const std::optional<SessionArguments> prepared = prepareArguments(link, &error);
        if (!prepared)
            return std::forward<OnFailure>(onFailure)(error);
        return std::forward<Operation>(operation)(prepared->arguments());
    }

    bool operator==(const VideoSessionAccess &) const = default;
};

// Whether a failed run that read a desktop browser's cookies failed because those cookies could not be
// read, so that it may be tried again without them. `message` is what yt-dlp printed about the failure.
bool isBrowserCookieAccessBlocked(const QStringList &arguments, const std::optional<QString> &message);
