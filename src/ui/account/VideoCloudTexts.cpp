#include "VideoCloudTexts.h"

#include "VideoCloudHistoryModel.h"
#include "VideoCloudJson.h"
#include "VideoLanguage.h"

QString formatCloudBytes(qint64 bytes)
{
    const bool gigabytes = bytes > 999'999'999;
    const double value = double(bytes) / (gigabytes ? 1e9 : 1e6);
    // 'f' formatting of QString::number is locale-free: a full stop and no grouping.
    return QString::number(value, 'f', 2) + (gigabytes ? QStringLiteral(" GB") : QStringLiteral(" MB"));
}

std::optional<QString> formatCloudDate(const std::optional<QString> &text, const QString &language)
{
    if (!text)
        return std::nullopt;
    std::optional<QDateTime> date = VideoCloudJson::parseInternetDateTime(*text, VideoCloudJson::Fraction::Required);
    if (!date)
        date = VideoCloudJson::parseInternetDateTime(*text, VideoCloudJson::Fraction::Forbidden);
    if (!date)
        return std::nullopt;
    return mediumDateTimeText(*date, language);
}

bool isSyncedLocalItem(const QUuid &id, const QString &ownerID, const QString &signedInUserID,
                       const VideoCloudHistoryModel &history)
{
    return ownerID == signedInUserID && history.contains(id);
}
