#include "VideoTransferMetadata.h"

#include "JsonValues.h"

std::optional<QUrl> linkFromText(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

std::optional<VideoTransferMetadata> VideoTransferMetadata::decode(QStringView json)
{
    const auto object = JsonValues::parseObject(json);
    if (!object)
        return std::nullopt;
    VideoTransferMetadata metadata;
    const QJsonValue title = object->value(QLatin1String("title"));
    const QJsonValue thumbnail = object->value(QLatin1String("thumbnail"));
    const QJsonValue duration = object->value(QLatin1String("duration"));
    const auto absent = [](const QJsonValue &v) { return v.isUndefined() || v.isNull(); };

    if (title.isString())
        metadata.title = title.toString();
    else if (!absent(title))
        return std::nullopt;
    if (thumbnail.isString()) {
        metadata.thumbnail = linkFromText(thumbnail.toString());
        if (!metadata.thumbnail)
            return std::nullopt;
    } else if (!absent(thumbnail)) {
        return std::nullopt;
    }
    if (duration.isDouble())
        metadata.duration = duration.toDouble();
    else if (!absent(duration))
        return std::nullopt;
    return metadata;
}
