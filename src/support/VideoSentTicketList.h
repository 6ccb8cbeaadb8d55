#pragma once

#include "VideoCloudRecords.h"

#include <QAbstractListModel>
#include <QQmlEngine>

// The sent-ticket history as the view lists it, one row per ticket in stored order.
class VideoSentTicketList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The support-ticket model owns its history list")

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SentAtRole, PreviewRole, EmailRole, PhotoCountRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<VideoAccountSupportTicket> &tickets() const { return m_tickets; }
    // Replaces the rows; false (and nothing happens) when they are the same.
    bool assign(const QList<VideoAccountSupportTicket> &tickets);

private:
    QList<VideoAccountSupportTicket> m_tickets;
};
