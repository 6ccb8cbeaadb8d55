#include "VideoSentTicketList.h"

int VideoSentTicketList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tickets.size());
}

QVariant VideoSentTicketList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tickets.size())
        return {};
    const VideoAccountSupportTicket &ticket = m_tickets[index.row()];
    switch (role) {
    case IdRole:
        return ticket.id.toString(QUuid::WithoutBraces).toUpper();
    case TitleRole:
        return ticket.title;
    case SentAtRole:
        return ticket.sentDate();
    case PreviewRole:
        return ticket.preview;
    case EmailRole:
        return ticket.email;
    case PhotoCountRole:
        return ticket.photoCount;
    }
    return {};
}

QHash<int, QByteArray> VideoSentTicketList::roleNames() const
{
    return {{IdRole, "ticketId"}, {TitleRole, "title"},   {SentAtRole, "sentAt"},
            {PreviewRole, "preview"}, {EmailRole, "email"}, {PhotoCountRole, "photoCount"}};
}

bool VideoSentTicketList::assign(const QList<VideoAccountSupportTicket> &tickets)
{
    if (tickets == m_tickets)
        return false;
    beginResetModel();
    m_tickets = tickets;
    endResetModel();
    return true;
}
