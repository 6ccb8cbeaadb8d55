#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The rules every pasted, typed, copied or browsed link passes before the model acts on it. Pure
// functions, safe on any thread.

// The text as an http or https link with a host: trimmed, with no white space inside, parsed strictly.
std::optional<QUrl> linkURL(const QString &text);
// A direct media file on any host, or a single-video page of one of the recognised sites. Links that
// carry a user name or password never are.
bool isSupportedVideoLink(const QUrl &url);
bool isSingleVideoPage(const QUrl &url);
// The first supported link in the text, unless it is the link of `excluding`.
std::optional<QUrl> firstSupportedLink(const std::optional<QString> &text,
                                       const std::optional<QString> &excluding = std::nullopt);
// linkURL of the text, else its first supported link.
std::optional<QUrl> resolvedLinkURL(const QString &text);
// The same video under every link form: "youtube:" + the video id, else the link without fragment and
// tracking parameters (scheme and host as written).
std::optional<QString> canonicalLinkKey(const std::optional<QString> &text);

// The http and https links in free text, in text order, with trailing punctuation trimmed.
QList<QUrl> detectedLinks(const QString &text);

// The text the model stores for a link (URL-encoded form).
inline QString absoluteText(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded());
}
