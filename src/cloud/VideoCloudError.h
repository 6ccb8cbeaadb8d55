#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The one error value of the cloud account code. The four account kinds (failure with its own text,
// unauthorized, second factor required, lockout) are what callers branch on; the others carry the
// description of whatever lower layer failed (network, decoding, files, cryptography) so it can be shown.
// No kind ever carries a session token or a password in its text.
class VideoCloudError
{
public:
    enum class Kind {
        Failure,       // VideoCloudFailure: `message` is the description
        Unauthorized,  // VideoCloudUnauthorized
        MFARequired,   // VideoCloudMFARequired
        Lockout,       // VideoCloudLockout: `retryAt` is when sign-in may be tried again
        Network,       // transport failure, time-out, bad server response
        Decoding,      // a reply or stored document that does not have the expected form
        FileSystem,    // folder or file creation, writing, renaming, deletion
        Crypto,        // a sealed box that is too short or does not authenticate
        Cancelled,     // the operation was given up before it finished
    };

    VideoCloudError() = default;

    static VideoCloudError failure(const QString &message);
    static VideoCloudError unauthorized();
    static VideoCloudError mfaRequired();
    static VideoCloudError lockout(const QDateTime &retryAt);
    static VideoCloudError network(const QString &description);
    static VideoCloudError timedOut();
    static VideoCloudError badServerResponse();
    static VideoCloudError missingValue();   // a required key is absent or null
    static VideoCloudError wrongFormat();    // a value of the wrong type or form, or no JSON at all
    static VideoCloudError decoding(const QString &description);
    static VideoCloudError fileSystem(const QString &description);
    static VideoCloudError crypto(const QString &description);
    static VideoCloudError cancelled();

    Kind kind() const { return m_kind; }
    bool is(Kind kind) const { return m_kind == kind; }
    QDateTime retryAt() const { return m_retryAt; }
    // The user-facing text of the error.
    QString description() const;

    bool operator==(const VideoCloudError &other) const = default;

private:
    VideoCloudError(Kind kind, QString text, QDateTime retryAt = {})
        : m_kind(kind), m_text(std::move(text)), m_retryAt(std::move(retryAt)) {}

    Kind m_kind = Kind::Failure;
    QString m_text;
    QDateTime m_retryAt;
};

// Texts of the service layer, used by several pieces and by the tests.
namespace VideoCloudText {
inline const QString serviceUnavailable = QStringLiteral("The account service is unavailable. Please try again.");
inline const QString invalidSupportDate = QStringLiteral("Invalid support history date.");
inline const QString deviceIdentityUnavailable = QStringLiteral("Device identity is unavailable.");
inline const QString sessionKeyInvalid = QStringLiteral("The local session key is invalid. Sign in again.");
inline const QString sessionKeyMissing = QStringLiteral("The local session key is missing. Sign in again.");
inline const QString savedSessionInvalid = QStringLiteral("The saved session is invalid. Sign in again.");
inline const QString invalidSessionToken = QStringLiteral("Invalid session token.");
inline const QString supportAccountMismatch = QStringLiteral("Support history account mismatch.");
inline const QString lockout = QStringLiteral("Something is wrong");
inline const QString invalidLoginDate = QStringLiteral("Invalid login date");
} // namespace VideoCloudText

// The outcome of a cloud operation: a value or an error.
template <typename T>
class VideoCloudResult
{
public:
    VideoCloudResult() : m_state(VideoCloudError::cancelled()) {}
    VideoCloudResult(T value) : m_state(std::move(value)) {}
    VideoCloudResult(VideoCloudError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T &value() const { return std::get<T>(m_state); }
    T &value() { return std::get<T>(m_state); }
    const VideoCloudError &error() const { return std::get<VideoCloudError>(m_state); }

private:
    std::variant<T, VideoCloudError> m_state;
};

template <>
class VideoCloudResult<void>
{
public:
    VideoCloudResult() = default;
    VideoCloudResult(VideoCloudError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    const VideoCloudError &error() const { return *m_error; }

private:
    std::optional<VideoCloudError> m_error;
};
