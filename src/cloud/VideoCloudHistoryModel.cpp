#include "VideoCloudHistoryModel.h"

#include "VideoCloudJson.h"

void VideoCloudHistoryModel::assign(const QList<VideoCloudItem> &items)
{
    if (items == m_items)
        return;
    const int before = count();
    bool sameIds = items.size() == m_items.size();
    for (qsizetype i = 0; sameIds && i < items.size(); ++i)
        sameIds = items[i].id == m_items[i].id;
    if (sameIds) {
        m_items = items;
        emit dataChanged(index(0), index(count() - 1));
        ++m_revision;
        emit revisionChanged();
        return;
    }
    beginResetModel();
    m_items = items;
    m_ids.clear();
    for (const VideoCloudItem &item : m_items)
        m_ids.insert(item.id);
    endResetModel();
    if (before != count())
        emit countChanged();
    ++m_revision;
    emit revisionChanged();
}

QVariantMap VideoCloudHistoryModel::get(int row) const
{
    QVariantMap result;
    if (row < 0 || row >= count())
        return result;
    const QHash<int, QByteArray> roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        result.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return result;
}

int VideoCloudHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant VideoCloudHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const VideoCloudItem &item = m_items[index.row()];
    switch (role) {
    case IdRole:
        return VideoCloudJson::uuidText(item.id);
    case TitleRole:
        return item.title;
    case SourceRole:
        return item.source.toString();
    case ThumbnailRole:
        return item.thumbnail ? item.thumbnail->toString() : QString();
    case FormatRole:
        return item.format;
    case BytesRole:
        return item.bytes;
    case DateRole:
        return item.downloadedAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> VideoCloudHistoryModel::roleNames() const
{
    return {{IdRole, "id"},         {TitleRole, "title"}, {SourceRole, "source"},         {ThumbnailRole, "thumbnail"},
            {FormatRole, "format"}, {BytesRole, "bytes"}, {DateRole, "downloadedAt"}};
}

QVariant VideoCloudHistoryModel::record(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return QVariant::fromValue(m_items[row]);
}

bool VideoCloudHistoryModel::containsId(const QString &id) const
{
    const QUuid uuid(id.trimmed());
    return !uuid.isNull() && m_ids.contains(uuid);
}
