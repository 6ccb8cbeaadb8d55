#include "VideoLoginDevice.h"

#include "VideoCloudJson.h"

VideoCloudResult<VideoLoginDevice> VideoLoginDevice::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    const VideoCloudError badDate = VideoCloudError::decoding(VideoCloudText::invalidLoginDate);
    VideoCloudJsonReader reader(value.toObject());
    VideoLoginDevice entry;
    entry.id = reader.text("id");
    entry.device = reader.text("device");
    entry.platform = reader.text("platform");
    entry.location = reader.text("location");
    entry.maskedIP = reader.optionalText("maskedIP");
    entry.loginAt = reader.fractionalDate("loginAt", badDate);
    entry.current = reader.boolean("current");
    entry.lastSeen = reader.optionalFractionalDate("lastSeen", badDate);
    entry.provider = reader.optionalText("provider");
    entry.active = reader.optionalBoolean("active");
    if (!reader.ok())
        return reader.error();
    return entry;
}
