#include "DownloaderDeepLink.h"

#include <QStringList>
#include <QUrl>

namespace DownloaderDeepLink {

namespace {

// The scheme and the authority exactly as written ("tavrin", "browser-video"); no authority without "//".
struct RawLink {
    QString scheme;
    std::optional<QString> authority;
};

RawLink rawParts(const QString &link)
{
    RawLink raw;
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return raw;
    raw.scheme = link.left(colon);
    const QStringView rest = QStringView(link).mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return raw;
    const QStringView afterSlashes = rest.mid(2);
    qsizetype end = afterSlashes.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = afterSlashes.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    raw.authority = afterSlashes.left(end).toString();
    return raw;
}

// The host part of an authority written as is: after any "user@", before any ":port".
QString rawHost(const QString &authority)
{
    QString host = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    if (!host.startsWith(QLatin1Char('['))) {
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            host.truncate(colon);
    }
    return host;
}

} // namespace

bool isBrowserVideoLink(const QString &link)
{
    const RawLink raw = rawParts(link);
    return raw.scheme == QLatin1String(Scheme) && raw.authority
        && rawHost(*raw.authority) == QLatin1String(BrowserVideoHost);
}

std::optional<QString> browserVideoTarget(const QString &link)
{
    if (link.toUtf8().size() > MaxLinkBytes)
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !isBrowserVideoLink(link))
        return std::nullopt;
    // An authority of exactly the host leaves no room for a user, a password or a port, empty ones included.
    if (*rawParts(link).authority != QLatin1String(BrowserVideoHost) || url.hasFragment())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    if (path != QLatin1String("/page") && path != QLatin1String("/stream"))
        return std::nullopt;

    // Query items split at '&' only and decoded without turning '+' into a space.
    if (!url.hasQuery())
        return std::nullopt;
    const QStringList items = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    if (items.size() != 1)
        return std::nullopt;
    const qsizetype equals = items.front().indexOf(QLatin1Char('='));
    if (equals < 0 || QUrl::fromPercentEncoding(items.front().left(equals).toUtf8()) != QLatin1String("url"))
        return std::nullopt;
    const QString value = QUrl::fromPercentEncoding(items.front().mid(equals + 1).toUtf8());

    const QUrl inner(value, QUrl::StrictMode);
    if (!inner.isValid())
        return std::nullopt;
    const QString scheme = inner.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    const RawLink innerRaw = rawParts(value);
    if (!innerRaw.authority || inner.host().isEmpty() || innerRaw.authority->contains(QLatin1Char('@'))
        || !inner.userName().isEmpty() || !inner.password().isEmpty())
        return std::nullopt;
    return value;
}

} // namespace DownloaderDeepLink
