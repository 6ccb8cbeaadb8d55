#pragma once

#include "VideoCloudError.h"

#include <QFuture>
#include <QString>

#include <optional>

// Where the account keeps its session token between runs. Every operation is asynchronous; attach a
// continuation with QFuture::then(context, …) to get the result on the caller's thread.
class VideoCloudTokenVault
{
public:
    virtual ~VideoCloudTokenVault() = default;

    // The stored token, or nothing when none is stored.
    virtual QFuture<VideoCloudResult<std::optional<QString>>> load() = 0;
    // Stores the token, replacing any stored one.
    virtual QFuture<VideoCloudResult<void>> save(const QString &token) = 0;
    // Deletes the stored token.
    virtual QFuture<VideoCloudResult<void>> remove() = 0;
};
