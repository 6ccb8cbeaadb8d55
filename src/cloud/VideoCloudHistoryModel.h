#pragma once

#include "VideoCloudRecords.h"

#include <QAbstractListModel>
#include <QSet>
#include <QUuid>

// The account's synced records (newest first) as a list for views. Roles: id (upper-case text), title,
// source, thumbnail (empty when none), format, bytes, downloadedAt. Rows whose id stays in place keep
// their delegates across updates; anything else is a reset.
class VideoCloudHistoryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Goes up with every change of the records, for views that read rows with get().
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SourceRole, ThumbnailRole, FormatRole, BytesRole, DateRole };

    explicit VideoCloudHistoryModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void assign(const QList<VideoCloudItem> &items);
    const QList<VideoCloudItem> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_items.size()); }
    int revision() const { return m_revision; }
    // The roles of a row as an object; empty out of range.
    Q_INVOKABLE QVariantMap get(int row) const;

    // The whole record of a row (a VideoCloudItem), for handing back to C++; undefined out of range.
    Q_INVOKABLE QVariant record(int row) const;
    // Whether a record with this id (any letter case, with or without braces) is in the list.
    Q_INVOKABLE bool containsId(const QString &id) const;
    bool contains(const QUuid &id) const { return m_ids.contains(id); }

signals:
    void countChanged();
    void revisionChanged();

private:
    QList<VideoCloudItem> m_items;
    QSet<QUuid> m_ids;
    int m_revision = 0;
};
