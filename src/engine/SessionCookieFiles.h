#pragma once

#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QStringView>

#include <optional>

// Site sessions from the in-app browser, kept as a Netscape cookie file that yt-dlp reads with --cookies.
// Hosts are grouped into service families so that a download from one site only ever gets that site's
// cookies.

// <data>/Tavrin Video Downloader/Account Session/cookies.txt
QString sessionCookieJarURL();

// "# Netscape HTTP Cookie File", then one line per usable cookie, each ending with a line feed.
QString writeNetscapeCookieFile(const QList<QNetworkCookie> &cookies, const QDateTime &now);
// Seven TAB-separated fields; none for an expired cookie or one with a control character in any field.
std::optional<QString> netscapeCookieLine(const QNetworkCookie &cookie, const QDateTime &now);

// Writes `text` as UTF-8 to a 0600 file in a 0700 folder (created as needed), through a temporary file
// renamed over the destination, so the old file stays whole until the new one is complete.
bool writePrivateFile(const QString &text, const QString &destination, QString *error = nullptr);

// The main domain of the service a host belongs to ("youtube.com", "x.com"…), or none.
std::optional<QString> cookieServiceDomain(QStringView host);
// A jar line of the family's service that has not expired.
bool cookieLineMatchesService(QStringView line, const QString &family);
// Whether the jar holds a sign-in cookie (of the family, when one is given) that has not expired.
bool cookieJarHasLogin(const QString &jar, const std::optional<QString> &family);

// The jar's lines, split at any line break with empty lines dropped; none when the file cannot be read
// or is not UTF-8 text.
std::optional<QStringList> readCookieJarLines(const QString &jar, QString *error = nullptr);
