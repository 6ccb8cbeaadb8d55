#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Why a release check or an update failed. The kinds named after URL-loading errors carry short fixed
// texts of ours; the others carry the description of whatever failed (network, decoding, files, tools).
class VideoReleaseError
{
public:
    enum class Kind {
        Failure,                // a message of its own ("The release information could not be verified.")
        BadServerResponse,      // wrong status, final address off the release host or not https
        ResourceUnavailable,    // installing may not start now (downloads are running)
        CannotCreateFile,       // a tool failed, or installing may no longer go ahead
        UnsupportedURL,         // this copy cannot update itself, or the release cannot be installed here
        CannotDecodeContentData,// the archive or its contents are not the announced release
        SecureConnectionFailed, // the release's signature does not verify
        Network,                // transport failure or time-out, with its description
        Decoding,               // a release document that is not well formed
        FileSystem,             // folders, moves, reads, writes, launches
    };

    VideoReleaseError() = default;
    VideoReleaseError(Kind kind, QString text = {}) : m_kind(kind), m_text(std::move(text)) {}

    static VideoReleaseError failure(const QString &message) { return {Kind::Failure, message}; }
    static VideoReleaseError unverifiedRelease();
    static VideoReleaseError noSigningKey();

    Kind kind() const { return m_kind; }
    QString description() const;

    bool operator==(const VideoReleaseError &) const = default;

private:
    Kind m_kind = Kind::Failure;
    QString m_text;
};

namespace VideoReleaseText {
inline const QString unverified = QStringLiteral("The release information could not be verified.");
inline const QString noSigningKey =
    QStringLiteral("This build has no release signing key, so it cannot install updates by itself.");
inline const QString upToDate = QStringLiteral("You’re up to date.");
inline const QString checkFailedPrefix = QStringLiteral("Couldn’t check for updates. ");
} // namespace VideoReleaseText

template <typename T>
class VideoReleaseResult
{
public:
    VideoReleaseResult(T value) : m_state(std::move(value)) {}
    VideoReleaseResult(VideoReleaseError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T &value() const { return std::get<T>(m_state); }
    const VideoReleaseError &error() const { return std::get<VideoReleaseError>(m_state); }

private:
    std::variant<T, VideoReleaseError> m_state;
};
