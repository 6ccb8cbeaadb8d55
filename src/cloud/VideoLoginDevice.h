#pragma once

#include "VideoCloudError.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// One sign-in of the account as the service's activity list reports it. Only ever read from the
// service. Its dates must carry fractional seconds; any other date form fails the whole reply.
struct VideoLoginDevice
{
    QString id;
    QString device;
    QString platform;
    QString location;
    std::optional<QString> maskedIP;
    QDateTime loginAt;
    bool current = false;
    std::optional<QDateTime> lastSeen;
    std::optional<QString> provider;
    std::optional<bool> active;

    static VideoCloudResult<VideoLoginDevice> fromJson(const QJsonValue &value);
    bool operator==(const VideoLoginDevice &other) const = default;
};
