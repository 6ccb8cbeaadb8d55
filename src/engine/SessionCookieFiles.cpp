/*
 * Writes browser cookies as Netscape cookie jar text and reads such a jar back to tell which
 * service a cookie belongs to and whether it holds a login. For writing, writeNetscapeCookieFile
 * joins the lines that netscapeCookieLine accepts, and writePrivateFile stores the text. For
 * reading, readCookieJarLines splits the file, liveJarLine takes a line apart, and
 * cookieServiceDomain reduces its host to a family that can be compared. Both sides depend on the
 * same layout of seven fields separated by tabs. Writing judges expiry by the caller's `now`,
 * reading by the system clock.
 */
#include "SessionCookieFiles.h"

#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

const QLatin1String kHeader("# Netscape HTTP Cookie File");
// Stands directly before the domain of an HttpOnly cookie. Such a line starts with "#" yet is no
// comment, so lines must not be skipped on that character alone.
const QLatin1String kHttpOnly("#HttpOnly_");

// Lower-case families: the short-link hosts first, then the main domains in the order they are tried.
const QLatin1String kYouTube("youtube.com");
const QLatin1String kFacebook("facebook.com");
const QLatin1String kX("x.com");
const QLatin1String kMainDomains[] = {kFacebook, kX, QLatin1String("instagram.com"), QLatin1String("discord.com"),
                                      QLatin1String("reddit.com"), QLatin1String("whatsapp.com"),
                                      QLatin1String("tiktok.com")};

const QLatin1String kLoginCookieNames[] = {
    QLatin1String("SID"), QLatin1String("SAPISID"), QLatin1String("__Secure-1PSID"), QLatin1String("__Secure-3PSID"),
    QLatin1String("c_user"), QLatin1String("xs"), QLatin1String("auth_token"), QLatin1String("sessionid"),
    QLatin1String("reddit_session"), QLatin1String("token")};

// The character before the suffix must be a dot: "m.youtube.com" is under "youtube.com", but in
// "notyoutube.com" index 14 - 11 - 1 = 2 holds "t", so it is not. The size test keeps that index
// from going negative. The comparison is case-sensitive, so `host` must already be lower-case.
bool isOrUnder(const QString &host, QLatin1String domain)
{
    return host == domain || (host.endsWith(domain) && host.size() > domain.size()
                              && host[host.size() - domain.size() - 1] == u'.');
}

// Unicode general categories Cc and Cf.
bool hasControlCharacter(const QString &text)
{
    // Whole code points, because the halves of a surrogate pair would not show the category of the
    // character they form.
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of something to be continued
    // by a later call. The decoding happens on conversion to QString, so hasError is asked only
    // afterwards.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A decimal integer with an optional sign and nothing else.
std::optional<qint64> decimalInteger(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    QStringView digits = text;
    if (digits.front() == u'+' || digits.front() == u'-')
        digits = digits.mid(1);
    // Checked by hand because toLongLong would also accept surrounding spaces. Overflow is left to
    // toLongLong, which then reports failure.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Fields 1 and 5 of a jar line, when it has exactly seven fields and has not expired.
struct JarLine {
    QString domain; // without "#HttpOnly_"
    QString name;
    QString value;
};

// Comment lines and the file header drop out here without a special case, since they do not split
// into seven fields.
std::optional<JarLine> liveJarLine(QStringView line)
{
    const QList<QStringView> fields = line.split(u'\t');
    if (fields.size() != 7)
        return std::nullopt;
    const auto expiry = decimalInteger(fields[4]);
    // An expiry of 0 marks a session cookie, which has no end date; netscapeCookieLine writes the
    // same value for one.
    if (!expiry || (*expiry != 0 && *expiry <= QDateTime::currentSecsSinceEpoch()))
        return std::nullopt;
    QStringView domain = fields[0];
    if (domain.startsWith(kHttpOnly))
        domain = domain.mid(kHttpOnly.size());
    return JarLine{domain.toString(), fields[5].toString(), fields[6].toString()};
}

} // namespace

QString sessionCookieJarURL()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/Account Session/cookies.txt");
}

// Gives none for a cookie that has expired, whose name or value is not valid UTF-8, or that has a
// control character in some field.
std::optional<QString> netscapeCookieLine(const QNetworkCookie &cookie, const QDateTime &now)
{
    QString expiry = QStringLiteral("0");
    if (!cookie.isSessionCookie()) {
        if (cookie.expirationDate() <= now)
            return std::nullopt;
        expiry = QString::number(cookie.expirationDate().toMSecsSinceEpoch() / 1000); // toward zero
    }
    const auto name = strictUtf8(cookie.name());
    const auto value = strictUtf8(cookie.value());
    if (!name || !value)
        return std::nullopt;
    const QString domain = cookie.domain();
    // The second field says whether subdomains get the cookie too, which a leading dot on the
    // domain expresses.
    const QStringList fields = {
        (cookie.isHttpOnly() ? QString(kHttpOnly) : QString()) + domain,
        domain.startsWith(u'.') ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
        cookie.path(),
        cookie.isSecure() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
        expiry,
        *name,
        *value,
    };
    // A tab inside a value would add a field and a line feed would start a new entry, so the whole
    // cookie is dropped rather than altered.
    if (std::any_of(fields.begin(), fields.end(), hasControlCharacter))
        return std::nullopt;
    return fields.join(u'\t');
}

// Returns the text without touching the disk. Cookies that cannot be written are left out
// silently, and with none left the result is just the header line.
QString writeNetscapeCookieFile(const QList<QNetworkCookie> &cookies, const QDateTime &now)
{
    QString text = kHeader + u'\n';
    for (const QNetworkCookie &cookie : cookies) {
        if (const auto line = netscapeCookieLine(cookie, now))
            text += *line + u'\n';
    }
    return text;
}

bool writePrivateFile(const QString &text, const QString &destination, QString *error)
{
    // The directory comes first, and when that step fails nothing is written.
    return AppPaths::ensurePrivateDirectory(QFileInfo(destination).absolutePath(), error)
        && AppPaths::writeFileAtomically(destination, text.toUtf8(), error);
}

std::optional<QString> cookieServiceDomain(QStringView host)
{
    QString normalized = host.toString().toLower();
    while (normalized.startsWith(u'.'))
        normalized.remove(0, 1);
    while (normalized.endsWith(u'.'))
        normalized.chop(1);
    if (normalized == QLatin1String("youtu.be") || isOrUnder(normalized, kYouTube))
        return QString(kYouTube);
    if (normalized == QLatin1String("fb.watch"))
        return QString(kFacebook);
    if (isOrUnder(normalized, QLatin1String("twitter.com")))
        return QString(kX);
    for (const QLatin1String domain : kMainDomains)
        if (isOrUnder(normalized, domain))
            return QString(domain);
    return std::nullopt;
}

// `family` has to be a value that cookieServiceDomain returns, such as "x.com"; "twitter.com"
// would match nothing. Expired or malformed lines do not match either.
bool cookieLineMatchesService(QStringView line, const QString &family)
{
    const auto parsed = liveJarLine(line);
    return parsed && cookieServiceDomain(parsed->domain) == family;
}

// None means the file could not be opened or decoded; an empty file gives an empty list. `error`
// may be null. Comment lines are kept, blank ones are not.
std::optional<QStringList> readCookieJarLines(const QString &jar, QString *error)
{
    QFile file(jar);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Could not read “%1”: %2").arg(jar, file.errorString());
        return std::nullopt;
    }
    const auto text = strictUtf8(file.readAll());
    if (!text) {
        if (error)
            *error = QStringLiteral("Could not read “%1”: it is not UTF-8 text.").arg(jar);
        return std::nullopt;
    }
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text->size(); ++i) {
        if (i == text->size() || isBreak(text->at(i))) {
            if (i > start)
                lines.append(text->mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// An unreadable jar counts as having no login. One unexpired cookie with a listed name and a
// non-empty value is enough. Without a family its domain does not matter, not even one that
// cookieServiceDomain does not know.
bool cookieJarHasLogin(const QString &jar, const std::optional<QString> &family)
{
    const auto lines = readCookieJarLines(jar);
    if (!lines)
        return false;
    return std::any_of(lines->begin(), lines->end(), [&](const QString &line) {
        const auto parsed = liveJarLine(line);
        if (!parsed || parsed->value.isEmpty())
            return false;
        if (std::none_of(std::begin(kLoginCookieNames), std::end(kLoginCookieNames),
                         [&](QLatin1String name) { return parsed->name == name; }))
            return false;
        return !family || cookieServiceDomain(parsed->domain) == *family;
    });
}
