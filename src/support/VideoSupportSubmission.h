#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// One support ticket as a multipart/form-data request to the outside form service, and its sending.

// Why a submission failed; description() is the text the form shows (English, looked up when shown).
struct VideoSupportSubmissionError
{
    enum class Kind {
        Failed,            // the service answered with a status outside 200–299 (status)
        InvalidEndpoint,   // the address fails the endpoint checks
        InvalidAttachment, // more than three photos, or a photo fails the file checks
        Rejected,          // the reply is not an HTTP response
        Transport,         // the connection failed or timed out (transportText)
    };
    Kind kind = Kind::Rejected;
    int status = 0;
    QString transportText;

    QString description() const;
    bool operator==(const VideoSupportSubmissionError &other) const = default;
};

using VideoSupportFields = QList<std::pair<QString, QString>>;

// The four fields the form service takes, in the order they are written.
inline const QStringList supportFormFieldNames{
    QStringLiteral("fi-sender-fullName"),
    QStringLiteral("fi-sender-email"),
    QStringLiteral("fi-text-subject"),
    QStringLiteral("fi-text-message"),
};

inline constexpr qint64 SupportPhotoByteLimit = 5'242'880;
inline constexpr int SupportPhotoLimit = 3;

// The content type of a photo by its lower-case extension (png, jpg, jpeg, webp); nothing otherwise.
std::optional<QString> supportPhotoContentType(const QString &extension);

// https, a host, no user name or password, and no "YOUR_" placeholder anywhere.
bool isValidSupportEndpoint(const QUrl &endpoint);

// The description, a blank line, then the app line with this build's version and the OS line.
QString supportMessageText(const QString &details);

struct VideoSupportPhotoPart
{
    QString extension; // lower case
    QByteArray bytes;
};

// The body, byte for byte: the known fields in the given order (others are left out), each photo as
// "photo-<n>.<ext>", then the closing boundary.
QByteArray supportMultipartBody(const QString &boundary, const VideoSupportFields &fields,
                                const QList<VideoSupportPhotoPart> &photos);

struct VideoSupportRequest
{
    QNetworkRequest request;
    QByteArray body;
    QString boundary;
};

// Checks the endpoint, then reads and checks every photo again (a file may have changed since it was
// attached) and builds the request with a new boundary. Reads files: call it off the main thread.
// Sends nothing.
std::pair<std::optional<VideoSupportRequest>, std::optional<VideoSupportSubmissionError>>
makeMultipartRequest(const QUrl &endpoint, const VideoSupportFields &fields, const QList<QUrl> &photos,
                     std::chrono::milliseconds idleLimit = std::chrono::seconds(60));

// Builds the request on a worker thread, then posts it from the calling (main) thread through
// `session`, or through a new session of its own without cache or cookies that goes when the request
// ends. The result is empty on success (any 2xx status); the reply body is never read.
QFuture<std::optional<VideoSupportSubmissionError>>
sendSupportTicket(const QUrl &endpoint, const VideoSupportFields &fields, const QList<QUrl> &photos,
                  QNetworkAccessManager *session = nullptr,
                  std::chrono::milliseconds idleLimit = std::chrono::seconds(60));
