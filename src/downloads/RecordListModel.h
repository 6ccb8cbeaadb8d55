#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <utility>

// A list of value records for views that show it row by row. The roles are the record's gadget
// properties, plus "record" for the whole value. Updates are fine-grained: assign() keeps the rows
// whose identity stays in place, signalling only what was removed, inserted or changed.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    // The whole record of a row; undefined when out of range.
    Q_INVOKABLE QVariant get(int row) const;

signals:
    void countChanged();

protected:
    RecordListModel(const QMetaObject &gadget, QObject *parent);
    virtual int size() const = 0;
    virtual const void *rowPointer(int row) const = 0;
    virtual QVariant rowValue(int row) const = 0;

private:
    const QMetaObject &m_gadget;
    const int m_recordRole;
};

// T is a Q_GADGET with operator== and a recordIdentity(const T &) overload (declared beside each record
// type); rows keep their place across updates by that identity.
template <typename T>
class RecordList final : public RecordListModel {
public:
    explicit RecordList(QObject *parent = nullptr) : RecordListModel(T::staticMetaObject, parent) {}

    const QList<T> &rows() const { return m_rows; }

    void assign(const QList<T> &rows)
    {
        using Key = decltype(recordIdentity(std::declval<T>()));
        const qsizetype oldSize = m_rows.size();
        QSet<Key> newKeys;
        for (const T &row : rows)
            newKeys.insert(recordIdentity(row));
        QSet<Key> oldKeys;
        for (const T &row : m_rows)
            oldKeys.insert(recordIdentity(row));
        const bool unique = newKeys.size() == rows.size() && oldKeys.size() == m_rows.size();

        // Rows that are gone, in runs from the back.
        for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
            if (unique && newKeys.contains(recordIdentity(m_rows[last])))
                continue;
            qsizetype first = last;
            while (first > 0 && !(unique && newKeys.contains(recordIdentity(m_rows[first - 1]))))
                --first;
            removeRun(first, last);
            last = first;
        }
        // The rows that stay must keep their order; a reordered list is replaced row by row.
        QSet<Key> kept;
        for (const T &row : m_rows)
            kept.insert(recordIdentity(row));
        QList<Key> keptOrder;
        for (const T &row : rows) {
            if (kept.contains(recordIdentity(row)))
                keptOrder.append(recordIdentity(row));
        }
        bool sameOrder = keptOrder.size() == m_rows.size();
        for (qsizetype i = 0; sameOrder && i < keptOrder.size(); ++i)
            sameOrder = keptOrder[i] == recordIdentity(m_rows[i]);
        if (!sameOrder) {
            removeRun(0, m_rows.size() - 1);
            kept.clear();
        }
        // New rows, in runs; rows that stayed are updated in place when their values changed.
        for (qsizetype k = 0; k < rows.size();) {
            if (kept.contains(recordIdentity(rows[k]))) {
                if (!(m_rows[k] == rows[k])) {
                    m_rows[k] = rows[k];
                    emit dataChanged(index(int(k)), index(int(k)));
                }
                ++k;
                continue;
            }
            qsizetype end = k;
            while (end < rows.size() && !kept.contains(recordIdentity(rows[end])))
                ++end;
            beginInsertRows({}, int(k), int(end - 1));
            m_rows.insert(k, end - k, T());
            std::copy(rows.begin() + k, rows.begin() + end, m_rows.begin() + k);
            endInsertRows();
            k = end;
        }
        if (oldSize != rows.size())
            emit countChanged();
    }

protected:
    int size() const override { return int(m_rows.size()); }
    const void *rowPointer(int row) const override { return &m_rows[row]; }
    QVariant rowValue(int row) const override { return QVariant::fromValue(m_rows[row]); }

private:
    void removeRun(qsizetype first, qsizetype last)
    {
        if (last < first)
            return;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }

    QList<T> m_rows;
};
