#pragma once

#include <QString>

#include <optional>

// The program's own links, as other programs hand them over (the desktop entry's x-scheme-handler/tavrin):
//     tavrin://browser-video/page?url=<percent-encoded http(s) link of the video page>
// ("/stream" in place of "/page" means the same). Everything is judged on the text exactly as received:
// scheme and host must be written exactly so, which a parsed QUrl (it lower-cases both) cannot tell.
namespace DownloaderDeepLink {

inline constexpr qsizetype MaxLinkBytes = 32'768;
inline constexpr auto Scheme = "tavrin";
inline constexpr auto BrowserVideoHost = "browser-video";

// Whether the text names the scheme "tavrin" and the host "browser-video", both exactly as written;
// such a link is judged by browserVideoTarget and never goes anywhere else.
bool isBrowserVideoLink(const QString &link);

// The video page link carried by a browser-video link, as written in its "url" value (percent-decoded),
// or nothing when any rule fails: at most 32,768 UTF-8 bytes; a valid link of exactly that scheme and
// host with no user, password, port or fragment; path exactly "/page" or "/stream"; exactly one query
// item, named "url", with a value; the value an http or https link (scheme in any letter case) with a
// host and without user or password.
std::optional<QString> browserVideoTarget(const QString &link);

} // namespace DownloaderDeepLink
