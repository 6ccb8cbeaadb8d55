#include "VideoCloudError.h"

VideoCloudError VideoCloudError::failure(const QString &message)
{
    return {Kind::Failure, message};
}

VideoCloudError VideoCloudError::unauthorized()
{
    return {Kind::Unauthorized, {}};
}

VideoCloudError VideoCloudError::mfaRequired()
{
    return {Kind::MFARequired, {}};
}

VideoCloudError VideoCloudError::lockout(const QDateTime &retryAt)
{
    return {Kind::Lockout, {}, retryAt};
}

VideoCloudError VideoCloudError::network(const QString &description)
{
    return {Kind::Network, description};
}

VideoCloudError VideoCloudError::timedOut()
{
    return {Kind::Network, QStringLiteral("The request timed out.")};
}

VideoCloudError VideoCloudError::badServerResponse()
{
    return {Kind::Network, QStringLiteral("The server sent a response that could not be understood.")};
}

VideoCloudError VideoCloudError::missingValue()
{
    return {Kind::Decoding, QStringLiteral("The data couldn’t be read because it is missing.")};
}

VideoCloudError VideoCloudError::wrongFormat()
{
    return {Kind::Decoding, QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")};
}

VideoCloudError VideoCloudError::decoding(const QString &description)
{
    return {Kind::Decoding, description};
}

VideoCloudError VideoCloudError::fileSystem(const QString &description)
{
    return {Kind::FileSystem, description};
}

VideoCloudError VideoCloudError::crypto(const QString &description)
{
    return {Kind::Crypto, description};
}

VideoCloudError VideoCloudError::cancelled()
{
    return {Kind::Cancelled, QStringLiteral("The operation was cancelled.")};
}

QString VideoCloudError::description() const
{
    switch (m_kind) {
    case Kind::Lockout:
        return VideoCloudText::lockout;
    case Kind::Unauthorized:
    case Kind::MFARequired:
        // Callers recognise these kinds; they have no text of their own beyond the generic one.
        return QStringLiteral("The operation couldn’t be completed.");
    default:
        return m_text;
    }
}
