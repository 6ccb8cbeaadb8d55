/*
 * Supplies the text shown for each kind of error: some kinds have a fixed sentence, the others
 * show the text they were built with.
 */
#include "VideoReleaseError.h"

VideoReleaseError VideoReleaseError::unverifiedRelease()
{
    return failure(VideoReleaseText::unverified);
}

VideoReleaseError VideoReleaseError::noSigningKey()
{
    return failure(VideoReleaseText::noSigningKey);
}

QString VideoReleaseError::description() const
{
    // With no default branch, compilers that check enum switches can point out a kind added later.
    // The fixed sentences ignore m_text, though operator== still compares it.
    switch (m_kind) {
    case Kind::BadServerResponse:
        return QStringLiteral("The update server sent an unexpected reply.");
    case Kind::ResourceUnavailable:
        return QStringLiteral("The update can’t be installed while downloads are running.");
    case Kind::CannotCreateFile:
        return QStringLiteral("The update couldn’t be prepared.");
    case Kind::UnsupportedURL:
        return QStringLiteral("This copy of the app can't update itself.");
    case Kind::CannotDecodeContentData:
        return QStringLiteral("The downloaded update is damaged or is not the announced release.");
    case Kind::SecureConnectionFailed:
        return QStringLiteral("The downloaded update is not signed by the app’s maker.");
    case Kind::Failure:
    case Kind::Network:
    case Kind::Decoding:
    case Kind::FileSystem:
        break;
    }
    // Empty when an error of these kinds was built without a text.
    return m_text;
}
