#include "RecordListModel.h"

#include <QMetaProperty>

RecordListModel::RecordListModel(const QMetaObject &gadget, QObject *parent)
    : QAbstractListModel(parent), m_gadget(gadget), m_recordRole(Qt::UserRole + gadget.propertyCount())
{
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= size())
        return {};
    if (role == m_recordRole)
        return rowValue(index.row());
    const int property = role - Qt::UserRole;
    if (property < 0 || property >= m_gadget.propertyCount())
        return {};
    return m_gadget.property(property).readOnGadget(rowPointer(index.row()));
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> roles;
    for (int i = 0; i < m_gadget.propertyCount(); ++i)
        roles.insert(Qt::UserRole + i, m_gadget.property(i).name());
    roles.insert(m_recordRole, "record");
    return roles;
}

QVariant RecordListModel::get(int row) const
{
    return row >= 0 && row < size() ? rowValue(row) : QVariant();
}
