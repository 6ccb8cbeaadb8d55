// The list models behind the history, queue and preview views: roles named after the record's fields,
// and updates that signal only the rows that were removed, inserted or changed.
#include "DownloadModelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace tavrin::test;

namespace {

DownloadHistoryItem item(const QString &name)
{
    DownloadHistoryItem row;
    row.name = name;
    row.path = "/data/" + name;
    row.kind = "Video";
    row.savedAt = QDateTime::currentDateTimeUtc();
    return row;
}

struct Spies {
    explicit Spies(QAbstractItemModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
          changed(model, &QAbstractItemModel::dataChanged), reset(model, &QAbstractItemModel::modelReset)
    {
    }
    // (first, last) of each signal, in order.
    static QList<QPair<int, int>> rows(const QSignalSpy &spy, bool indexes = false)
    {
        QList<QPair<int, int>> list;
        for (const QList<QVariant> &args : spy) {
            if (indexes)
                list.append({args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row()});
            else
                list.append({args.at(1).toInt(), args.at(2).toInt()});
        }
        return list;
    }
    QSignalSpy inserted, removed, changed, reset;
};

} // namespace

class RecordListModelTest : public QObject {
    Q_OBJECT

private slots:
    void rolesAreTheFields();
    void updatesAreFineGrained();
    void historyRecordingInsertsOneRow();
};

void RecordListModelTest::rolesAreTheFields()
{
    DownloadHistoryListModel list;
    DownloadHistoryItem row = item("a.mp4");
    row.fileBytes = 42;
    list.assign({row});
    const QHash<int, QByteArray> roles = list.roleNames();
    QCOMPARE(roles.size(), 13);
    const auto role = [&](const QByteArray &name) { return roles.key(name, -1); };
    QCOMPARE(list.data(list.index(0), role("name")).toString(), QStringLiteral("a.mp4"));
    QCOMPARE(list.data(list.index(0), role("fileBytes")), QVariant(qint64(42)));
    QVERIFY(!list.data(list.index(0), role("mediaID")).isValid()); // absent
    QCOMPARE(list.data(list.index(0), role("record")).value<DownloadHistoryItem>(), row);
    QCOMPARE(list.get(0).value<DownloadHistoryItem>(), row);
    QVERIFY(!list.get(1).isValid());
    QVERIFY(!list.data(list.index(0), Qt::UserRole + 1000).isValid());
}

void RecordListModelTest::updatesAreFineGrained()
{
    DownloadHistoryListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const DownloadHistoryItem a = item("a"), b = item("b"), c = item("c"), d = item("d");
    list.assign({a, b, c});

    Spies spies(&list);
    DownloadHistoryItem renamed = b;
    renamed.name = "B";
    list.assign({d, a, renamed, c}); // one inserted at the front, one changed in place
    QCOMPARE(Spies::rows(spies.inserted), (QList<QPair<int, int>>{{0, 0}}));
    QCOMPARE(Spies::rows(spies.changed, true), (QList<QPair<int, int>>{{2, 2}}));
    QVERIFY(spies.removed.isEmpty() && spies.reset.isEmpty());
    QCOMPARE(list.rows(), (QList<DownloadHistoryItem>{d, a, renamed, c}));

    spies.inserted.clear();
    spies.changed.clear();
    list.assign({d, renamed, c}); // one removed from the middle
    QCOMPARE(Spies::rows(spies.removed), (QList<QPair<int, int>>{{1, 1}}));
    QVERIFY(spies.inserted.isEmpty() && spies.changed.isEmpty());

    spies.removed.clear();
    list.assign({d, renamed}); // cut at the end
    QCOMPARE(Spies::rows(spies.removed), (QList<QPair<int, int>>{{2, 2}}));

    spies.removed.clear();
    list.assign({d, renamed}); // nothing changed: nothing signalled
    QVERIFY(spies.inserted.isEmpty() && spies.removed.isEmpty() && spies.changed.isEmpty());

    list.assign({renamed, d}); // reordered: replaced, never reset
    QCOMPARE(list.rows(), (QList<DownloadHistoryItem>{renamed, d}));
    list.assign({a, a, b}); // repeated identities are kept as given
    QCOMPARE(list.rows(), (QList<DownloadHistoryItem>{a, a, b}));
    list.assign({a, b});
    QCOMPARE(list.rows(), (QList<DownloadHistoryItem>{a, b}));

    list.assign({});
    QCOMPARE(list.rowCount(), 0);
    QVERIFY(spies.reset.isEmpty());
}

void RecordListModelTest::historyRecordingInsertsOneRow()
{
    ModelFixture f;
    const auto model = f.model();
    for (int i = 0; i < 100; ++i)
        model->recordSavedFile(f.environment.path(QStringLiteral("%1.mp4").arg(i)), VideoDownloadJob{});
    auto *list = model->historyModel();
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Spies spies(list);
    QSignalSpy count(list, &RecordListModel::countChanged);
    model->recordSavedFile(f.environment.path("new.mp4"), VideoDownloadJob{});
    // The new row at the front, the oldest gone at the end: no reset, nothing else touched.
    QCOMPARE(Spies::rows(spies.removed), (QList<QPair<int, int>>{{99, 99}}));
    QCOMPARE(Spies::rows(spies.inserted), (QList<QPair<int, int>>{{0, 0}}));
    QVERIFY(spies.changed.isEmpty() && spies.reset.isEmpty());
    QCOMPARE(count.size(), 0);
    QCOMPARE(list->rowCount(), 100);
}

QTEST_GUILESS_MAIN(RecordListModelTest)
#include "tst_record_list_model.moc"
