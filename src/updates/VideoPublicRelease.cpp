/*
 * Decodes the published release document, writes it back as JSON, checks its fields and decides
 * whether it is newer than the installed program. fromJson() tests only that the keys are there
 * with usable types; validate() tests what the values say, so a release has to pass both before it
 * is offered. isNewer() rests on compareVersionTexts(), which walks both texts in step and never
 * converts a run of digits to an integer, so long runs cannot overflow.
 */
#include "VideoPublicRelease.h"

#include "VideoReleaseService.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString MissingValue = QStringLiteral("The data couldn’t be read because it is missing.");
const QString WrongFormat = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");

// A JSON number that is a whole number within 64 bits (JSON numbers arrive as doubles).
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // NaN is the one value unequal to itself. The range test has to come before the cast, because
    // casting a double outside 64 bits is undefined. 12.5 casts to 12, which differs from 12.5, so
    // it is refused. Above 2^53 a double no longer holds every whole number, so such values may
    // arrive rounded.
    if (number != number || number < -9.2e18 || number > 9.2e18 || double(qint64(number)) != number)
        return std::nullopt;
    return qint64(number);
}

} // namespace

VideoReleaseResult<VideoPublicRelease> VideoPublicRelease::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return VideoReleaseError(VideoReleaseError::Kind::Decoding, WrongFormat);
    const QJsonObject object = document.object();
    // This runs before the type tests, so a document lacking one key is reported as missing data
    // even if another key has the wrong type. JSON null counts as missing.
    for (const char *key : {"version", "build", "downloadURL", "bytes", "sha256"})
        if (!object.contains(QLatin1String(key)) || object.value(QLatin1String(key)).isNull())
            return VideoReleaseError(VideoReleaseError::Kind::Decoding, MissingValue);

    const QJsonValue version = object.value(QLatin1String("version"));
    const auto build = wholeNumber(object.value(QLatin1String("build")));
    const QJsonValue address = object.value(QLatin1String("downloadURL"));
    const auto bytes = wholeNumber(object.value(QLatin1String("bytes")));
    const QJsonValue sha256 = object.value(QLatin1String("sha256"));
    if (!version.isString() || !build || !address.isString() || !bytes || !sha256.isString())
        return VideoReleaseError(VideoReleaseError::Kind::Decoding, WrongFormat);
    // Strict parsing refuses malformed addresses instead of repairing them; an address without a
    // scheme counts as relative.
    const QUrl url(address.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return VideoReleaseError(VideoReleaseError::Kind::Decoding, WrongFormat);

    VideoPublicRelease release;
    release.version = version.toString();
    release.build = *build;
    release.downloadURL = url;
    release.bytes = *bytes;
    release.sha256 = sha256.toString();
    return release;
}

QJsonObject VideoPublicRelease::toJson() const
{
    return QJsonObject{{QStringLiteral("version"), version},
                       {QStringLiteral("build"), double(build)},
                       {QStringLiteral("downloadURL"), downloadURL.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("bytes"), double(bytes)},
                       {QStringLiteral("sha256"), sha256}};
}

QByteArray VideoPublicRelease::toJsonText() const
{
    // QJsonObject sorts its keys; the document keeps the record's order.
    auto quoted = [](const QString &text) {
        // A one-element array is written as ["1.2"]; cutting the first and last character leaves
        // "1.2" with its quotes and JSON escapes.
        return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    return "{\"version\":" + quoted(version) + ",\"build\":" + QByteArray::number(build)
        + ",\"downloadURL\":" + quoted(downloadURL.toString(QUrl::FullyEncoded))
        + ",\"bytes\":" + QByteArray::number(bytes) + ",\"sha256\":" + quoted(sha256) + "}";
}

QString VideoPublicRelease::archiveExtension() const
{
    const QString path = downloadURL.path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last slash: "/r/app.zip" gives "zip", "/v1.2/app" gives an empty
    // text. The case is kept.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1) : QString();
}

std::optional<VideoReleaseError> VideoPublicRelease::validate() const
{
    const auto fail = VideoReleaseError::unverifiedRelease();
    if (version.isEmpty())
        return fail;
    // Only ASCII digits and dots pass; QChar::isDigit() would also accept digits of other scripts.
    for (const QChar c : version)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.'))
            return fail;
    if (build <= 0 || bytes <= 0)
        return fail;
    // 64 hex digits stand for the 32 bytes of a SHA-256 digest. Either case is accepted, and the
    // text is kept as written.
    if (sha256.size() != 64)
        return fail;
    for (const QChar c : sha256)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return fail;
    if (downloadURL.scheme() != QLatin1String("https") || !VideoReleaseService::isOnReleaseHost(downloadURL)
        || !downloadURL.userName().isEmpty() || !downloadURL.password().isEmpty()
        || !downloadURL.path().startsWith(QLatin1String("/api/downloader/release/")))
        return fail;
    // The comparison is case-sensitive. A "dmg" is a valid release here, though
    // VideoReleaseChecker::install() goes on only with "zip".
    const QString extension = archiveExtension();
    if (extension != QLatin1String("dmg") && extension != QLatin1String("zip"))
        return fail;
    return std::nullopt;
}

int compareVersionTexts(const QString &a, const QString &b)
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Compare by value without converting: drop leading zeros, then longer is larger.
            qsizetype si = i, sj = j;
            // Stopping one digit before the end keeps a lone zero, so "000" becomes "0" and not an
            // empty run.
            while (si < ei - 1 && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b[sj] == QLatin1Char('0'))
                ++sj;
            // With leading zeros gone, the longer run is the larger number: in "1.10" against
            // "1.9", two digits beat one.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj)
                if (a[si] != b[sj])
                    return a[si] < b[sj] ? -1 : 1;
            // Equal runs can differ in length, as "01" and "1" do, so each index moves to the end
            // of its own run.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up here. "1.2.0" therefore orders after "1.2", although the extra part is
    // zero.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool VideoPublicRelease::isNewer(const QString &installedVersion, qint64 installedBuild) const
{
    const int order = compareVersionTexts(version, installedVersion);
    // The build decides only between equal versions: 1.2 build 8 is newer than 1.2 build 7, but
    // 1.1 build 9 is not.
    return order > 0 || (order == 0 && installedBuild < build);
}
