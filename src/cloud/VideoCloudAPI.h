#pragma once

#include "VideoCloudError.h"
#include "VideoCloudRecords.h"
#include "VideoLoginDevice.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

// What a support-ticket exchange with the service gives back.
struct VideoCloudSupportSyncResult
{
    QString userID;
    QList<VideoAccountSupportTicket> tickets;
    QStringList accepted;
    std::optional<QString> nextCursor;
};

// The account service as the account model sees it. Every operation is asynchronous and runs on the
// thread that calls it (the main thread); the future finishes there with a value or an error.
class VideoCloudAPI
{
public:
    virtual ~VideoCloudAPI() = default;

    virtual QFuture<VideoCloudResult<VideoCloudAuthReply>> emailSignIn(const QString &email,
                                                                     const QString &password) = 0;
    virtual QFuture<VideoCloudResult<VideoCloudAuthReply>> exchangeCode(const QString &code,
                                                                      const QString &verifier) = 0;
    virtual QFuture<VideoCloudResult<VideoCloudSyncReply>> sync(const QString &token,
                                                               const QList<VideoCloudItem> &items,
                                                               const std::optional<QString> &cursor) = 0;
    virtual QFuture<VideoCloudResult<VideoCloudSupportSyncResult>>
    syncSupportTickets(const QString &token, const QList<VideoAccountSupportTicket> &tickets,
                       const std::optional<QString> &supportCursor) = 0;
    virtual QFuture<VideoCloudResult<void>> deleteHistory(const QString &token) = 0;
    // Never fails: a failed request is dropped.
    virtual QFuture<void> logout(const QString &token) = 0;
    virtual QFuture<VideoCloudResult<QList<VideoLoginDevice>>>
    loginActivity(const QString &token, bool signOutOthers, const std::optional<QString> &device) = 0;
};
