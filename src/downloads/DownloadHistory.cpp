/*
 * Converts the download history to and from a JSON array, and makes folder names out of playlist
 * titles. Both directions are all or nothing: encode gives nothing if one row has no valid date,
 * and decode gives nothing if one row is bad, so a caller can tell failure from an empty history.
 * encodeRow and decodeRow must agree on keys and value forms, so a change to one needs the same
 * change in the other. The naming part shares only the default folder name with the rest.
 */
#include "DownloadHistory.h"

#include "VideoCloudJson.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <cmath>

namespace DownloadHistory {

namespace {

// An absent value leaves its key out, which decodeRow reads back as absent; an empty string is
// present and is written.
void insertOptional(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

QJsonObject encodeRow(const DownloadHistoryItem &row)
{
    QJsonObject object{
        {QStringLiteral("id"), VideoCloudJson::uuidText(row.id)},
        {QStringLiteral("name"), row.name},
        {QStringLiteral("path"), row.path},
        {QStringLiteral("kind"), row.kind},
        {QStringLiteral("savedAt"), VideoCloudJson::referenceSecondsFromDate(row.savedAt)},
    };
    if (row.thumbnail)
        object.insert(QStringLiteral("thumbnail"), VideoCloudJson::linkText(*row.thumbnail));
    // JSON has no byte type, so the image bytes travel as padded base64, the form decodeRow
    // insists on.
    if (row.thumbnailData)
        object.insert(QStringLiteral("thumbnailData"), QString::fromLatin1(row.thumbnailData->toBase64()));
    insertOptional(object, "sourceURL", row.sourceURL);
    insertOptional(object, "format", row.format);
    if (row.fileBytes)
        object.insert(QStringLiteral("fileBytes"), *row.fileBytes);
    insertOptional(object, "cloudOwnerID", row.cloudOwnerID);
    insertOptional(object, "mediaID", row.mediaID);
    return object;
}

std::optional<DownloadHistoryItem> decodeRow(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The reader notes failures as the fields are read and is asked once near the end. The two
    // checks made by hand, for the image and the size, return at once instead.
    VideoCloudJsonReader reader(object);
    DownloadHistoryItem row;
    row.id = reader.uuid(QStringLiteral("id"));
    row.name = reader.text(QStringLiteral("name"));
    row.path = reader.text(QStringLiteral("path"));
    row.kind = reader.text(QStringLiteral("kind"));
    const double savedAt = reader.number(QStringLiteral("savedAt"));
    row.thumbnail = reader.optionalLink(QStringLiteral("thumbnail"));
    if (const auto data = reader.optionalText(QStringLiteral("thumbnailData"))) {
        auto decoded = QByteArray::fromBase64Encoding(data->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The decoder accepts base64 without its padding, so the length is tested too: "QQ=="
        // passes, while "QQ" has two characters and fails the row.
        if (!decoded || data->size() % 4 != 0)
            return std::nullopt;
        row.thumbnailData = *decoded;
    }
    row.sourceURL = reader.optionalText(QStringLiteral("sourceURL"));
    row.format = reader.optionalText(QStringLiteral("format"));
    // A missing or null size means unknown and is fine; a size that is present but does not
    // convert to a 64-bit integer fails the row.
    if (const QJsonValue bytes = object.value(QStringLiteral("fileBytes")); !bytes.isUndefined() && !bytes.isNull()) {
        row.fileBytes = VideoCloudJson::toInt64(bytes);
        if (!row.fileBytes)
            return std::nullopt;
    }
    row.cloudOwnerID = reader.optionalText(QStringLiteral("cloudOwnerID"));
    row.mediaID = reader.optionalText(QStringLiteral("mediaID"));
    if (!reader.ok())
        return std::nullopt;
    // Converted only after the reader's check, so the number is known to have been read from the
    // row.
    row.savedAt = VideoCloudJson::dateFromReferenceSeconds(savedAt);
    return row;
}

} // namespace

std::optional<QByteArray> encode(const QList<DownloadHistoryItem> &rows)
{
    QJsonArray array;
    for (const DownloadHistoryItem &row : rows) {
        // An invalid date has no number of seconds to store, so the whole list is refused rather
        // than written with a made-up time.
        if (!row.savedAt.isValid())
            return std::nullopt;
        array.append(encodeRow(row));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<DownloadHistoryItem>> decode(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isArray())
        return std::nullopt;
    QList<DownloadHistoryItem> rows;
    const QJsonArray array = parsed.array();
    rows.reserve(array.size());
    for (const QJsonValue &value : array) {
        auto row = decodeRow(value);
        // Skipping the bad row instead would make the loss invisible to the caller, who could then
        // save the shorter list over the full one.
        if (!row)
            return std::nullopt;
        rows.append(std::move(*row));
    }
    return rows;
}

bool isNeverMediaExtension(const QString &extension)
{
    // Entries are lower case and have no dot, so "JPG" matches after toLower but ".jpg" does not.
    static const QStringList never = {"part", "ytdl", "tmp", "json", "jpg", "png", "webp", "vtt", "srt"};
    return never.contains(extension.toLower());
}

} // namespace DownloadHistory

QString sanitizedFolderName(const QString &title, const QString &basePath)
{
    // Split at separators and at control and format characters, whole code points at a time.
    QStringList pieces(QString{});
    // Going by code points keeps a character outside the 16-bit range in one piece, where single
    // QChars would be halves of it.
    for (const char32_t c : title.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (c == U'/' || c == U'\\' || c == U':' || category == QChar::Other_Control || category == QChar::Other_Format)
            pieces.append(QString());
        else
            pieces.last().append(QString::fromUcs4(&c, 1));
    }
    // Dropping empty pieces turns a run of separators into one hyphen and leaves none at the ends:
    // "/a//b" becomes "a-b".
    pieces.removeAll(QString());
    QString name = pieces.join(u'-');

    // Dots are trimmed along with spaces, so a title of ".." ends up empty and takes the default
    // name. Otherwise cleanPath would resolve it to the parent of basePath.
    const auto trimmable = [](QChar c) { return c.isSpace() || c == u'.'; };
    qsizetype begin = 0, end = name.size();
    while (begin < end && trimmable(name.at(begin)))
        ++begin;
    while (end > begin && trimmable(name.at(end - 1)))
        --end;
    name = name.mid(begin, end - begin);
    if (name.isEmpty())
        name = QLatin1String(DownloadHistory::DefaultPlaylistFolder);

    // Whole characters (grapheme clusters) while the name stays within 180 bytes of UTF-8.
    constexpr qsizetype maxBytes = 180;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype kept = 0, bytes = 0;
    // Each step adds the bytes of one more character and moves kept only while the sum fits. With
    // 100 letters of two bytes each, the 91st brings the sum to 182, so 90 letters are kept. At
    // the end of the text toNextBoundary gives -1 and the loop stops.
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        bytes += QStringView(name).mid(kept, next - kept).toUtf8().size();
        if (bytes > maxBytes)
            break;
        kept = next;
    }
    name.truncate(kept);
    // A first character that alone takes more than 180 bytes, such as a letter with a very long
    // run of combining marks, leaves nothing to keep.
    if (name.isEmpty())
        name = QLatin1String(DownloadHistory::DefaultPlaylistFolder);
    return QDir::cleanPath(basePath + u'/' + name);
}
