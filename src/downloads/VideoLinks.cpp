/*
 * Decides which text counts as a video link and reduces links to keys that can be compared. A text
 * that is one link is parsed by linkURL, while detectedLinks finds links inside prose;
 * firstSupportedLink tries them in that order and passes the results through isSupportedVideoLink.
 * That check wants a playable file extension on any host, or a recognised host with a path that
 * isSingleVideoPage accepts. canonicalLinkKey stands apart: it cuts down the typed text and uses
 * the parsed URL only for validation, host and path.
 */
#include "VideoLinks.h"

#include "VideoSiteLinks.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// The public domains of the sites whose single-video pages are recognised, and their short-link hosts.
const QStringList &recognisedHosts()
{
    static const QStringList hosts = {
        QStringLiteral("youtube.com"),   QStringLiteral("youtu.be"),      // YouTube
        QStringLiteral("facebook.com"),  QStringLiteral("fb.watch"),      // Facebook
        QStringLiteral("instagram.com"),                                  // Instagram
        QStringLiteral("tiktok.com"),                                     // TikTok
        QStringLiteral("x.com"),         QStringLiteral("twitter.com"),   // X
        QStringLiteral("reddit.com"),    QStringLiteral("redd.it"),       // Reddit
        QStringLiteral("pinterest.com"), QStringLiteral("pin.it"),        // Pinterest
        QStringLiteral("vimeo.com"),                                      // Vimeo
        QStringLiteral("dailymotion.com"),                                // Dailymotion
        QStringLiteral("twitch.tv"),                                      // Twitch
    };
    return hosts;
}

// Compared as whole host names, so the two TikTok hosts are spelled out here although
// recognisedHosts already admits them as subdomains of tiktok.com.
const QStringList &shortLinkHosts()
{
    static const QStringList hosts = {QStringLiteral("youtu.be"), QStringLiteral("fb.watch"),
                                      QStringLiteral("redd.it"),  QStringLiteral("pin.it"),
                                      QStringLiteral("vm.tiktok.com"), QStringLiteral("vt.tiktok.com")};
    return hosts;
}

// An entry ending in "/" may sit anywhere in the path, as "/status/" does in "/user/status/12".
// One without it must be the whole path or its first segment, so "/watch" accepts "/watch/a" but
// not "/watchlist".
const QStringList &pathMarkers()
{
    static const QStringList markers = {
        QStringLiteral("/watch"),  QStringLiteral("/shorts/"),   QStringLiteral("/live/"),
        QStringLiteral("/playlist"), QStringLiteral("/videos/"), QStringLiteral("/video/"),
        QStringLiteral("/reel/"),  QStringLiteral("/reels/"),    QStringLiteral("/p/"),
        QStringLiteral("/tv/"),    QStringLiteral("/status/"),   QStringLiteral("/comments/"),
        QStringLiteral("/pin/")};
    return markers;
}

// The added dot keeps the match on a label boundary: "m.youtube.com" passes for "youtube.com",
// "notyoutube.com" does not. Both arguments must already be in lower case.
bool hostMatches(const QString &host, const QString &recognised)
{
    return host == recognised || host.endsWith(u'.' + recognised);
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// One item of a query text: its decoded name and its value, which is absent when there is no "=".
struct QueryItem {
    QString raw;
    QString name;
    std::optional<QString> value;
};

QList<QueryItem> queryItems(const QString &query)
{
    QList<QueryItem> items;
    // Splitting an empty text would yield one nameless item instead of none.
    if (query.isEmpty())
        return items;
    for (const QString &raw : query.split(u'&')) {
        const qsizetype equals = raw.indexOf(u'=');
        // Without "=" the index is -1 and left(-1) returns the whole text, so "a" gets the name
        // "a" and no value. The raw text is kept so that canonicalLinkKey can put the item back as
        // typed.
        QueryItem item{raw, QUrl::fromPercentEncoding(raw.left(equals).toUtf8()), std::nullopt};
        if (equals >= 0)
            item.value = QUrl::fromPercentEncoding(raw.mid(equals + 1).toUtf8());
        items.append(item);
    }
    return items;
}

QStringList pathSegments(const QUrl &url)
{
    return url.path().split(u'/', Qt::SkipEmptyParts);
}

// A "v" item with a value decides alone: if it is not 11 permitted characters the result is none,
// whatever the path holds. Otherwise the last path segment is tried, on youtu.be or after a
// leading shorts, live or embed.
std::optional<QString> youTubeVideoID(const QUrl &url, const QString &query)
{
    static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    const QString host = url.host().toLower();
    std::optional<QString> candidate;
    const QList<QueryItem> items = queryItems(query);
    const auto v = std::find_if(items.begin(), items.end(), [](const QueryItem &i) { return i.name == u"v"; });
    if (v != items.end() && v->value) {
        candidate = v->value;
    } else {
        const QStringList segments = pathSegments(url);
        if (!segments.isEmpty()) {
            if (host == u"youtu.be")
                candidate = segments.last();
            else if (segments.first() == u"shorts" || segments.first() == u"live" || segments.first() == u"embed")
                candidate = segments.last();
        }
    }
    if (candidate && idForm.match(*candidate).hasMatch())
        return candidate;
    return std::nullopt;
}

// Characters that end a link in running text.
bool endsLink(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == u'<' || c == u'>' || c == u'"';
}

// Trailing punctuation belongs to the sentence, and a closing bracket only to the link when the link
// opened one.
QString trimLinkEnd(QString link)
{
    static const QString punctuation = QStringLiteral(".,;:!?'\u2019\u201D");
    while (!link.isEmpty()) {
        const QChar last = link.back();
        if (punctuation.contains(last)) {
            link.chop(1);
            continue;
        }
        const QChar open = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : QChar();
        if (!open.isNull() && link.count(open) < link.count(last)) {
            link.chop(1);
            continue;
        }
        break;
    }
    return link;
}

} // namespace

std::optional<QUrl> linkURL(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool isSupportedVideoLink(const QUrl &url)
{
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return false;
    // This comes before the extension test, so a direct media file with credentials in its address
    // is refused too.
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    if (hasPlayableExtension(url))
        return true;
    const QString host = url.host().toLower();
    const bool recognised = std::any_of(recognisedHosts().begin(), recognisedHosts().end(),
                                        [&](const QString &h) { return hostMatches(host, h); });
    return recognised && isSingleVideoPage(url);
}

// The host is not checked against recognisedHosts here, so "/watch" passes on any host;
// isSupportedVideoLink makes that check before calling.
bool isSingleVideoPage(const QUrl &url)
{
    if (hasPlayableExtension(url))
        return true;
    const QString host = url.host().toLower();
    const QString path = url.path().toLower();
    if (shortLinkHosts().contains(host))
        return path.size() > 1;
    for (const QString &marker : pathMarkers()) {
        if (path == marker)
            return true;
        if (marker.endsWith(u'/')) {
            if (path.contains(marker))
                return true;
        } else if (path.startsWith(marker + u'/')) {
            return true;
        }
    }
    // Vimeo's video pages have no marker, only a number: "/123" passes, "/channels" does not. The
    // size test must precede at(1).
    if (host == u"vimeo.com")
        return path.size() > 1 && path.startsWith(u'/') && path.at(1).isNumber();
    return false;
}

QList<QUrl> detectedLinks(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("https?://"), QRegularExpression::CaseInsensitiveOption);
    QList<QUrl> links;
    qsizetype from = 0;
    while (from < text.size()) {
        const QRegularExpressionMatch match = scheme.match(text, from);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedStart();
        qsizetype end = match.capturedEnd();
        while (end < text.size() && !endsLink(text.at(end)))
            ++end;
        from = end;
        // "xhttps://…" is not a link; a link glued to a word ("see:https://…") is.
        if (start > 0 && text.at(start - 1).isLetterOrNumber())
            continue;
        const QUrl url(trimLinkEnd(text.mid(start, end - start)), QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            links.append(url);
    }
    return links;
}

std::optional<QUrl> firstSupportedLink(const std::optional<QString> &text, const std::optional<QString> &excluding)
{
    if (!text)
        return std::nullopt;
    std::optional<QUrl> candidate = linkURL(*text);
    if (!candidate || !isSupportedVideoLink(*candidate)) {
        candidate.reset();
        for (const QUrl &link : detectedLinks(*text)) {
            if (isSupportedVideoLink(link)) {
                candidate = link;
                break;
            }
        }
    }
    // Only the chosen candidate is compared: if it is the excluded link the answer is none, even
    // when another supported link follows in the text.
    if (candidate && excluding) {
        const std::optional<QUrl> excluded = linkURL(*excluding);
        if (excluded && *excluded == *candidate)
            return std::nullopt;
    }
    return candidate;
}

// A text that is a single web link comes back even if its site is not supported; only other texts
// are searched for a supported one.
std::optional<QUrl> resolvedLinkURL(const QString &text)
{
    if (auto url = linkURL(text))
        return url;
    return firstSupportedLink(text);
}

std::optional<QString> canonicalLinkKey(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (text->isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;

    // Work on the text as written, so that scheme, host and encoding stay as they were typed.
    QString rest = *text;
    // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest.truncate(hash);
    QString query;
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }

    const QString host = url.host().toLower();
    if (host == u"youtu.be" || host == u"youtube.com" || host.endsWith(u".youtube.com")) {
        if (const auto id = youTubeVideoID(url, query))
            return QStringLiteral("youtube:") + *id;
    }

    // Names are compared decoded, but items are rejoined raw and in order:
    // "?utm_source=a&id=5&si=b" becomes "?id=5". When nothing is kept, the "?" goes as well.
    QStringList kept;
    for (const QueryItem &item : queryItems(query)) {
        if (!item.name.startsWith(u"utm_") && item.name != u"si" && item.name != u"fbclid")
            kept.append(item.raw);
    }
    return kept.isEmpty() ? rest : rest + u'?' + kept.join(u'&');
}
