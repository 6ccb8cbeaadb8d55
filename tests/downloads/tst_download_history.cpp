// The download history: its stored JSON form, recording saved files, removing and clearing rows, who
// may write the stored document, files already on disk for previewed items, folder names, opening a
// saved file and the date text.
#include "DownloadHistory.h"
#include "FileSizeLimit.h"
#include "VideoDateText.h"
#include "DownloadModelTestSupport.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

using namespace tavrin::test;
using Model = VideoDownloaderModel;

namespace {

const QByteArray FullRow = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"A video","path":"/data/a.mp4",)"
                           R"("kind":"Video","savedAt":757382400.5,"thumbnail":"https://i.example.com/t.jpg",)"
                           R"("thumbnailData":"iVBORw0=","sourceURL":"https://youtu.be/dQw4w9WgXcQ","format":"1080p MP4",)"
                           R"("fileBytes":1234,"cloudOwnerID":"user-1","mediaID":"youtube:dQw4w9WgXcQ"})";
// Only the five required keys. The id is in lower case on purpose, so that a round trip shows the
// change to upper case, and savedAt 0 is the start of 2001.
const QByteArray MinimalRow = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964fe","name":"B","path":"/data/b.m4a",)"
                              R"("kind":"Audio","savedAt":0})";

// Joins the rows as raw bytes without parsing them, so a test can also put something that is not
// an object, such as 5, into the array.
QByteArray document(std::initializer_list<QByteArray> rows)
{
    QByteArrayList list(rows);
    return '[' + list.join(',') + ']';
}

// An Undefined value removes the key, while Null stores an explicit null. The two have to stay
// apart, because the tests cover both a missing key and a null one.
QByteArray withChange(const QByteArray &row, const QString &key, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(row).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Creates the parent folders first, so callers can name files in folders that do not exist yet.
// QVERIFY returns from this helper only: a failed open marks the test as failed, but the calling
// test runs on.
void writeFile(const QString &path, const QByteArray &bytes = "media")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The title is only a host name and no originalTitle is set. Rows recorded from this job must
// therefore take their name from the file, as the first case of rowFields_data expects, and not
// from this title.
VideoDownloadJob job(const QString &source, const QString &format = QStringLiteral("1080p MP4"))
{
    VideoDownloadJob job;
    job.source = source;
    job.title = QStringLiteral("youtu.be");
    job.format = format;
    return job;
}

// Builds a history row directly, without recordSavedFile, so a test can choose the link and media
// id separately and name a path with no file behind it.
DownloadHistoryItem row(const QString &path, std::optional<QString> source, std::optional<QString> mediaID = {})
{
    DownloadHistoryItem item;
    item.name = QFileInfo(path).fileName();
    item.path = path;
    item.kind = QStringLiteral("Video");
    item.savedAt = QDateTime::currentDateTimeUtc();
    item.sourceURL = source;
    item.mediaID = mediaID;
    return item;
}

// The index becomes the key in downloadedMatches(). Passing nullopt as source makes an item
// without a link of its own, as for a single video.
VideoPreviewItem preview(int index, std::optional<QString> source, std::optional<QString> mediaID = {})
{
    VideoPreviewItem item;
    item.index = index;
    item.title = QStringLiteral("Item %1").arg(index);
    item.source = source;
    item.mediaID = mediaID;
    return item;
}

// Reads what the store holds now, not what a model has in memory. A missing or unreadable value
// gives an empty array, so the size checks of the callers fail instead of crashing.
QJsonArray storedArray(const SettingsStore &store)
{
    return QJsonDocument::fromJson(store.bytesValue(Model::HistoryKey)).array();
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase before the others. A slot
// ending in _data fills a table, and the slot of the same name without the ending then runs once
// for each row, fetching the columns by name.
class DownloadHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullRowReadsEveryField();
    void rowsWithoutOptionalFieldsLoad();
    void roundTripKeepsTheKeys();
    void oneBadRowEmptiesTheDocument_data();
    void oneBadRowEmptiesTheDocument();
    void unreadableHistoryIsKeptUntilANewRecord();
    void recordingTheSamePathKeepsOneRow();
    void hundredRowsAtMost();
    void historyThatCannotBeSavedIsReportedAndKept();
    void rowFields_data();
    void rowFields();
    void workersAndProbesNeverWriteTheStoredHistory();
    void removeAndClear();
    void sanitizedFolderNames_data();
    void sanitizedFolderNames();
    void matchesFromTheHistory();
    void matchesFromTheFolder_data();
    void matchesFromTheFolder();
    void matchesSkipHiddenLinksAndFolders();
    void matchesInThePlaylistFolderOfTheSettingsModel();
    void playlistItemsToDownload();
    void openSavedFile_data();
    void openSavedFile();
    void openSavedFileWithTheDesktop();
    void historyDates();
};

void DownloadHistoryTest::initTestCase()
{
    // Fixes the time zone for the whole process, so that the clock times expected in historyDates
    // do not depend on the machine. tzset makes the C library read the changed variable.
    qputenv("TZ", "UTC");
    tzset();
}

void DownloadHistoryTest::fullRowReadsEveryField()
{
    const auto rows = DownloadHistory::decode(document({FullRow}));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    const DownloadHistoryItem &r = rows->first();
    // The stored text is upper case and the expected one lower case with braces. QUuid compares
    // the value, so the spelling does not matter here; roundTripKeepsTheKeys checks it.
    QCOMPARE(r.id, QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    QCOMPARE(r.name, QStringLiteral("A video"));
    QCOMPARE(r.path, QStringLiteral("/data/a.mp4"));
    QCOMPARE(r.kind, QStringLiteral("Video"));
    // The half second must survive as 500 ms, so savedAt may not be cut to whole seconds while
    // reading.
    QCOMPARE(r.savedAt, QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 500), QTimeZone::utc()));
    QCOMPARE(r.thumbnail, std::optional<QUrl>(QUrl("https://i.example.com/t.jpg")));
    QCOMPARE(r.thumbnailData, std::optional<QByteArray>(QByteArray::fromBase64("iVBORw0=")));
    QCOMPARE(r.sourceURL, std::optional<QString>("https://youtu.be/dQw4w9WgXcQ"));
    QCOMPARE(r.format, std::optional<QString>("1080p MP4"));
    QCOMPARE(r.fileBytes, std::optional<qint64>(1234));
    QCOMPARE(r.cloudOwnerID, std::optional<QString>("user-1"));
    QCOMPARE(r.mediaID, std::optional<QString>("youtube:dQw4w9WgXcQ"));
}

void DownloadHistoryTest::rowsWithoutOptionalFieldsLoad()
{
    // An explicit null in an optional field must read the same as a missing key. For a required
    // field null is an error, see the "kind null" case below.
    const QByteArray nulls = withChange(withChange(MinimalRow, "thumbnail", QJsonValue::Null), "mediaID", QJsonValue::Null);
    // The third row is MinimalRow without its opening brace, put behind a new brace and an unknown
    // key. It shows that keys the reader does not know are ignored and do not make the row bad.
    const auto rows = DownloadHistory::decode(document({MinimalRow, nulls, R"({"extra":1,)" + MinimalRow.mid(1)}));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 3);
    for (const DownloadHistoryItem &r : *rows) {
        QCOMPARE(r.kind, QStringLiteral("Audio"));
        QCOMPARE(r.savedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
        QVERIFY(!r.thumbnail && !r.thumbnailData && !r.sourceURL && !r.format && !r.fileBytes && !r.cloudOwnerID
                && !r.mediaID);
    }
}

void DownloadHistoryTest::roundTripKeepsTheKeys()
{
    const auto rows = DownloadHistory::decode(document({FullRow, MinimalRow}));
    QVERIFY(rows);
    const auto encoded = DownloadHistory::encode(*rows);
    QVERIFY(encoded);
    // Compares two optionals, so this fails both when the second decode gives nothing and when any
    // row differs.
    QCOMPARE(DownloadHistory::decode(*encoded), rows);
    const QJsonArray array = QJsonDocument::fromJson(*encoded).array();
    // QJsonObject comparison ignores key order. It needs the same keys with equal values, so a
    // renamed key, a lost fraction in savedAt or a lower-case id would show here.
    QCOMPARE(array.at(0).toObject(), QJsonDocument::fromJson(FullRow).object());
    // Absent optional fields are left out and not written as null. keys() returns the names
    // sorted, hence the alphabetical order of the expected list.
    QCOMPARE(array.at(1).toObject().keys(), QStringList({"id", "kind", "name", "path", "savedAt"}));
    // The row came in with a lower-case id and goes out in upper case.
    QCOMPARE(array.at(1).toObject().value("id").toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FE"));
}

void DownloadHistoryTest::oneBadRowEmptiesTheDocument_data()
{
    QTest::addColumn<QByteArray>("stored");
    // Puts a valid row in front of the damaged one. A reader that skipped bad rows would still
    // return the first, so these cases prove that one bad row rejects the whole document.
    const auto bad = [](const char *name, const QString &key, const QJsonValue &value) {
        QTest::newRow(name) << document({FullRow, withChange(MinimalRow, key, value)});
    };
    bad("second row without savedAt", "savedAt", QJsonValue::Undefined);
    bad("without id", "id", QJsonValue::Undefined);
    bad("without name", "name", QJsonValue::Undefined);
    bad("without path", "path", QJsonValue::Undefined);
    bad("kind null", "kind", QJsonValue::Null);
    bad("id not a UUID", "id", "row-1");
    // QUuid itself accepts braces, so the reader has to be stricter than QUuid and refuse this
    // form.
    bad("id with braces", "id", "{6f9619ff-8b86-d011-b42d-00c04fc964fe}");
    bad("name a number", "name", 5);
    bad("savedAt a text", "savedAt", "2025-01-01");
    // An optional field may be missing or null, but when it holds a value that value must be
    // valid. An empty link does not count as missing.
    bad("thumbnail empty", "thumbnail", "");
    bad("thumbnail not a link", "thumbnail", "http://exa mple.com/");
    bad("thumbnailData not base64", "thumbnailData", "***");
    // Seven characters where base64 with its padding has eight: "iVBORw0=" is accepted in FullRow,
    // the same text without the equals sign is not.
    bad("thumbnailData without padding", "thumbnailData", "iVBORw0");
    bad("fileBytes a fraction", "fileBytes", 1.5);
    bad("fileBytes a text", "fileBytes", "12");
    bad("mediaID a number", "mediaID", 7);
    bad("cloudOwnerID a list", "cloudOwnerID", QJsonArray{"a"});
    // A bare number is valid JSON, so this one fails on the type of the row and not in the parser.
    QTest::newRow("row not an object") << document({FullRow, "5"});
    QTest::newRow("not an array") << FullRow;
    // Cuts off the closing quote, brace and bracket, which leaves an unterminated string as after
    // an incomplete write.
    QTest::newRow("truncated") << document({FullRow}).chopped(3);
    // The length is given because the bytes are not text: the first one is not valid UTF-8.
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n", 6);
}

void DownloadHistoryTest::oneBadRowEmptiesTheDocument()
{
    QFETCH(QByteArray, stored);
    QVERIFY(!DownloadHistory::decode(stored));
    ModelFixture f;
    // Has to come before the model is made, since the warning appears while the model reads the
    // store. Qt Test also fails the test if the announced message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download history could not be read"));
    QVERIFY(f.store->setValue(Model::HistoryKey, stored));
    const auto model = f.model();
    QVERIFY(model->history().isEmpty());
    QVERIFY(model->issues().isEmpty());
    // The user gets no issue for this, only the flag is set, and the stored bytes stay exactly as
    // they were. Loading alone must not replace a document that could not be read.
    QVERIFY(model->storedHistoryUnreadable());
    QCOMPARE(f.store->bytesValue(Model::HistoryKey), stored);
}

void DownloadHistoryTest::unreadableHistoryIsKeptUntilANewRecord()
{
    ModelFixture f;
    const QByteArray stored = document({FullRow, withChange(MinimalRow, "savedAt", QJsonValue::Undefined)});
    QVERIFY(f.store->setValue(Model::HistoryKey, stored));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download history could not be read"));
    const auto model = f.model();
    // With an unreadable document the list in memory is empty. If removing or clearing saved that
    // list, the old rows would be lost, so neither may touch the stored bytes.
    model->removeHistoryItem(QUuid::createUuid());
    model->clearHistory();
    QCOMPARE(f.store->bytesValue(Model::HistoryKey), stored);

    // Recording is the one step here that replaces the document. The old bytes are first put aside
    // in a file of their own, then the new array holds just this row and the flag is cleared.
    model->recordSavedFile(f.environment.path("new.mp4"), job("https://youtu.be/dQw4w9WgXcQ"));
    QCOMPARE(storedArray(*f.store).size(), 1);
    QVERIFY(!model->storedHistoryUnreadable());
    const QDir support(AppPaths::applicationSupportDirectory());
    const QStringList kept = support.entryList({"Unreadable Download History *.json"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QFile aside(support.filePath(kept.first()));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // The copy is byte for byte the old document, including the row that made it unreadable, so
    // nothing in it is lost.
    QCOMPARE(aside.readAll(), stored);
    // The history tells which videos were saved, so the copy may not be readable by the group or
    // by others.
    QCOMPARE(aside.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void DownloadHistoryTest::recordingTheSamePathKeepsOneRow()
{
    ModelFixture f;
    const auto model = f.model();
    const QString a = f.environment.path("a.mp4"), b = f.environment.path("b.mp4");
    model->recordSavedFile(a, job("https://youtu.be/AAAAAAAAAAA"));
    model->recordSavedFile(b, job("https://youtu.be/BBBBBBBBBBB"));
    // Rows are kept newest first. After a and then b the list is b, a, so last() is the first row
    // made for a.
    const QUuid first = model->history().last().id;
    model->recordSavedFile(a, job("https://youtu.be/CCCCCCCCCCC"));
    QCOMPARE(model->history().size(), 2);
    // Recording a again gives a, b: the old row for that path is replaced and the new one goes to
    // the front, with the new link and a new id. An id noted before therefore no longer finds the
    // row.
    QCOMPARE(model->history().at(0).path, a);
    QCOMPARE(model->history().at(0).sourceURL, std::optional<QString>("https://youtu.be/CCCCCCCCCCC"));
    QVERIFY(model->history().at(0).id != first);
    QCOMPARE(model->history().at(1).path, b);
}

// The settings file cannot be written (a full disk): the user is told why, the row stays, and it is
// written with the next save that succeeds.
void DownloadHistoryTest::historyThatCannotBeSavedIsReportedAndKept()
{
    ModelFixture f;
    const auto model = f.model();
    // Writes whatever is already pending, so that the save failing under the limit below is the
    // one for the new row.
    QVERIFY(f.store->flush());
    const QString file = f.environment.path("kept.mp4");
    writeFile(file);
    {
        // The limit has its own block, because it must be gone again before the flush that is
        // expected to succeed.
        FileSizeLimit limit(64);
        model->recordSavedFile(file, job("https://youtu.be/dQw4w9WgXcQ"));
        // The failed save is reported later and not by recordSavedFile itself, so this runs the
        // event loop until the issue arrives. It has to happen inside the block, while the limit
        // still holds.
        QTRY_COMPARE(model->issues().size(), 1);
    }
    QCOMPARE(model->issues().first().title, QStringLiteral("Download History"));
    // The reason is the system's own text for EFBIG, the error of a write beyond the file size
    // limit.
    QCOMPARE(model->issues().first().message,
             QStringLiteral("Download history could not be saved: ") + QString::fromLocal8Bit(strerror(EFBIG)));
    // A failed save does not undo the recording: the row stays in memory.
    QCOMPARE(model->history().size(), 1);

    // A later failure while the same rows wait is not reported again; a save that succeeds writes them.
    {
        FileSizeLimit limit(64);
        QVERIFY(!f.store->flush());
    }
    QCOMPARE(model->issues().size(), 1);
    QVERIFY(f.store->flush());
    // Reopens the store, so that the next model gets its row from what was written and not from
    // memory.
    f.restartStore();
    const auto restarted = f.model();
    QCOMPARE(restarted->history().size(), 1);
    QCOMPARE(restarted->history().first().path, file);
}

void DownloadHistoryTest::hundredRowsAtMost()
{
    ModelFixture f;
    {
        // The block destroys the model before the store is restarted below.
        const auto model = f.model();
        // Records file0 to file100, one more than the limit. All share one link and still get
        // separate rows, because rows are told apart by path.
        for (int i = 0; i < 101; ++i)
            model->recordSavedFile(f.environment.path(QStringLiteral("file%1.mp4").arg(i)), job("https://youtu.be/x"));
        QCOMPARE(model->history().size(), 100);
        // Newest first, so file100 leads, file1 is the hundredth row and file0, the oldest, has
        // dropped out.
        QCOMPARE(model->history().first().path, f.environment.path("file100.mp4"));
        QCOMPARE(model->history().last().path, f.environment.path("file1.mp4"));
    }
    f.restartStore();
    const QJsonArray stored = storedArray(*f.store);
    QCOMPARE(stored.size(), 100);
    // The stored array has the same order and the same cut as the list in memory.
    QCOMPARE(stored.last().toObject().value("path").toString(), f.environment.path("file1.mp4"));
    QCOMPARE(stored.first().toObject().value("fileBytes"), QJsonValue(0)); // no such file: size 0
    QCOMPARE(f.model()->history().size(), 100);
}

void DownloadHistoryTest::rowFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<std::optional<QString>>("originalTitle");
    QTest::addColumn<bool>("clip");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    const std::optional<QString> none;
    QTest::newRow("no title: the file name with extension")
        << "My Video_dQw4w9WgXcQ.mp4" << "1080p MP4" << none << false << "My Video_dQw4w9WgXcQ.mp4" << "Video";
    QTest::newRow("metadata title") << "x.mp4" << "720p MP4" << std::optional<QString>("Real Title") << false
                                    << "Real Title" << "Video";
    // The kind follows from the format text of the job; a file that was never examined for its
    // content still gets "Audio".
    QTest::newRow("audio preset") << "song.mp3" << "MP3 Audio" << none << false << "song.mp3" << "Audio";
    QTest::newRow("clip without title: label and id tail dropped")
        << "My Video [dQw4w9WgXcQ] [01m05s-02m10s].mp4" << "1080p MP4" << none << true << "My Video" << "Video";
    // Only the last bracketed part is dropped as the id tail. Brackets earlier in the title stay,
    // so "A [b] c [d]" becomes "A [b] c".
    QTest::newRow("clip without label") << "A [b] c [d].mkv" << "1080p MP4" << none << true << "A [b] c" << "Video";
    // A known title is used as it is, and the file name with its tails plays no part.
    QTest::newRow("clip with title") << "x [id] [01m05s-02m10s].mp4" << "1080p MP4" << std::optional<QString>("T")
                                     << true << "T" << "Video";
}

void DownloadHistoryTest::rowFields()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(std::optional<QString>, originalTitle);
    QFETCH(bool, clip);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    ModelFixture f;
    const auto model = f.model();
    const QString path = f.environment.path(file);
    // 321 bytes, so that fileBytes below can only come from the size of the file on disk.
    writeFile(path, QByteArray(321, 'x'));
    VideoDownloadJob j = job("https://youtu.be/dQw4w9WgXcQ", format);
    j.originalTitle = originalTitle;
    // 65 and 130 seconds are the range written as 01m05s-02m10s in the file names of the table.
    if (clip)
        j.clip = VideoClipRange{65, 130};
    j.thumbnail = QUrl("https://i.example.com/t.jpg");
    j.thumbnailData = QByteArray("\x89PNG", 4);
    j.cloudOwnerID = QStringLiteral("owner");
    j.mediaID = QStringLiteral("youtube:dQw4w9WgXcQ");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    model->recordSavedFile(path, j);
    const DownloadHistoryItem &r = model->history().first();
    QCOMPARE(r.name, name);
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.path, path);
    QCOMPARE(r.fileBytes, std::optional<qint64>(321));
    QCOMPARE(r.format, std::optional<QString>(format));
    QCOMPARE(r.sourceURL, std::optional<QString>(j.source));
    QCOMPARE(r.thumbnail, j.thumbnail);
    QCOMPARE(r.thumbnailData, j.thumbnailData);
    QCOMPARE(r.cloudOwnerID, j.cloudOwnerID);
    QCOMPARE(r.mediaID, j.mediaID);
    // The time must lie between the moment before the call and now, with 1 ms of slack at the
    // lower end.
    QVERIFY(r.savedAt >= before.addMSecs(-1) && r.savedAt <= QDateTime::currentDateTimeUtc());
}

void DownloadHistoryTest::workersAndProbesNeverWriteTheStoredHistory()
{
    ModelFixture f;
    const auto main = f.model();
    main->recordSavedFile(f.environment.path("main.mp4"), job("https://youtu.be/x"));
    const QByteArray stored = f.store->bytesValue(Model::HistoryKey);

    // A queue worker restores the history and keeps its own rows in memory only.
    const auto worker = f.model();
    // The model has already restored the row of main by now, so recording one more gives two rows.
    worker->setIsWorker(true);
    worker->recordSavedFile(f.environment.path("worker.mp4"), job("https://youtu.be/y"));
    QCOMPARE(worker->history().size(), 2);
    // The last row is the oldest, which is the one restored from the store. Even removing a row
    // that is stored must change only the worker's own list.
    worker->removeHistoryItem(worker->history().last().id);
    worker->clearHistory();
    QCOMPARE(f.store->bytesValue(Model::HistoryKey), stored);

    // A model from makeWorker belongs to the caller, hence the unique_ptr. Its changes must reach
    // neither the store nor the list of main.
    std::unique_ptr<Model> probe(main->makeWorker());
    probe->removeHistoryItem(QUuid::createUuid());
    probe->clearHistory();
    QCOMPARE(f.store->bytesValue(Model::HistoryKey), stored);
    QCOMPARE(main->history().size(), 1);
}

void DownloadHistoryTest::removeAndClear()
{
    ModelFixture f;
    const auto model = f.model();
    const QString a = f.environment.path("a.mp4");
    writeFile(a);
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        model->recordSavedFile(f.environment.path(name), job("https://youtu.be/x"));
    // Recording a, b, c gives the order c, b, a, so index 1 is b. What remains is c, a, with a at
    // index 1 of the stored array.
    model->removeHistoryItem(model->history().at(1).id);
    QCOMPARE(model->history().size(), 2);
    QCOMPARE(storedArray(*f.store).size(), 2);
    QCOMPARE(storedArray(*f.store).at(1).toObject().value("path").toString(), a);
    QVERIFY(QFile::exists(a)); // the file itself stays

    model->clearHistory();
    QVERIFY(model->history().isEmpty());
    // Clearing removes the key itself and does not store an empty array.
    QVERIFY(!f.store->contains(Model::HistoryKey));
    QVERIFY(QFile::exists(a));
}

void DownloadHistoryTest::sanitizedFolderNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // 4 bytes
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB5"); // one character of 8 bytes
    QTest::newRow("separators") << "Best of: 2024/25 \\ live" << "/media/dl" << "/media/dl/Best of- 2024-25 - live";
    // When nothing usable is left of the title, the name "Playlist" takes its place, so the result
    // is always a folder below the base.
    QTest::newRow("only slashes and dots") << "//..//" << "/media/dl" << "/media/dl/Playlist";
    // Not every title made of slashes and dots ends as "Playlist": this one keeps a single hyphen.
    QTest::newRow("dot groups between slashes") << "/./../" << "/media/dl" << "/media/dl/-";
    QTest::newRow("dot dot") << ".." << "/media/dl" << "/media/dl/Playlist";
    QTest::newRow("empty") << "" << "/media/dl" << "/media/dl/Playlist";
    // Spaces, dots and line breaks go from both ends. A leading dot would otherwise make the
    // folder hidden.
    QTest::newRow("trimmed") << "  .My List.  \n" << "/media/dl" << "/media/dl/My List";
    // The length is passed because the text contains a null character, at which the conversion
    // would otherwise stop after C. Control characters and the zero-width space each become a
    // hyphen.
    QTest::newRow("control and format characters")
        << QString::fromUtf16(u"A\u0001B\u200BC\u0000D", 8) << "/media/dl" << "/media/dl/A-B-C-D";
    // The limit is 180 bytes of UTF-8; for ASCII that is 180 letters.
    QTest::newRow("200 ASCII letters") << QString(200, 'a') << "/media/dl" << "/media/dl/" + QString(180, 'a');
    // 50 characters of 4 bytes are 200 bytes, and 45 of them are exactly 180. A limit counted in
    // characters would leave all 50.
    QTest::newRow("4-byte characters") << emoji.repeated(50) << "/media/dl" << "/media/dl/" + emoji.repeated(45);
    // 176 + 8 = 184 bytes is too long. Four more bytes would fit, which is half the flag, but a
    // visible character is kept whole or dropped, so 176 bytes remain.
    QTest::newRow("whole characters only") << QString(176, 'a') + flag << "/media/dl" << "/media/dl/" + QString(176, 'a');
    // The e would fit as byte 180, but its accent needs two more bytes. Both are dropped together,
    // so the letter does not lose its mark.
    QTest::newRow("combining mark stays with its letter")
        << QString(179, 'a') + QString::fromUtf16(u"e\u0301") << "/media/dl" << "/media/dl/" + QString(179, 'a');
    QTest::newRow("joiners split") << QString::fromUtf16(u"A\u200DB") << "/media/dl" << "/media/dl/A-B";
    // The base path is cleaned too: "." and "x/.." vanish and the final slash does not double.
    QTest::newRow("base standardized") << "List" << "/media/./x/../dl/" << "/media/dl/List";
}

void DownloadHistoryTest::sanitizedFolderNames()
{
    QFETCH(QString, title);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(sanitizedFolderName(title, base), expected);
}

void DownloadHistoryTest::matchesFromTheHistory()
{
    ModelFixture f;
    const auto model = f.model();
    const QString folder = f.environment.path("dl");
    model->setDownloadFolder(folder);
    const QString byMedia = f.environment.path("elsewhere/one.mp4"), byLink = f.environment.path("elsewhere/two.mp4");
    const QString clip = f.environment.path("elsewhere/three [id] [00m01s-00m02s].mp4");
    writeFile(byMedia);
    writeFile(byLink);
    writeFile(clip);
    // Newest first: the clip row would match item 3 by media id, but a clip is not the whole video.
    QList<DownloadHistoryItem> rows = {
        row(clip, "https://vimeo.com/3", "vimeo:3"),
        row(f.environment.path("gone.mp4"), "https://youtu.be/dQw4w9WgXcQ"),
        row(byLink, "https://youtu.be/dQw4w9WgXcQ?si=share"),
        row(byMedia, "https://x.com/a/status/1", "twitter:1"),
    };
    // Rows are placed in the store and a second model is made after that, because a model reads
    // the history when it is created.
    QVERIFY(f.store->setValue(Model::HistoryKey, *DownloadHistory::encode(rows)));
    const auto restored = f.model();
    // Item 1 matches by media id although the links differ. Item 2 has no media id and matches
    // because both links lead to the same YouTube video; the newer row for gone.mp4 is passed over
    // since that file does not exist.
    restored->setPreviewItems({preview(1, "https://x.com/b/status/1", "twitter:1"),
                               preview(2, "https://www.youtube.com/watch?v=dQw4w9WgXcQ"),
                               preview(3, "https://vimeo.com/3", "vimeo:3")});
    restored->setPreviewIsPlaylist(true);
    restored->refreshDownloadedMatches();
    QCOMPARE(restored->downloadedMatches(),
             (QMap<int, QUrl>{{1, QUrl::fromLocalFile(byMedia)}, {2, QUrl::fromLocalFile(byLink)}}));
}

void DownloadHistoryTest::matchesFromTheFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("source");
    QTest::addColumn<std::optional<QString>>("mediaID");
    QTest::addColumn<bool>("match");
    const std::optional<QString> none;
    const QString watch = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    QTest::newRow("id from the YouTube key") << "Title_dQw4w9WgXcQ.mkv" << watch << none << true;
    QTest::newRow("partial file never") << "Title_dQw4w9WgXcQ.part" << watch << none << false;
    QTest::newRow("sidecar never") << "Title_dQw4w9WgXcQ.info.json" << watch << none << false;
    QTest::newRow("subtitle never") << "Title_dQw4w9WgXcQ.vtt" << watch << none << false;
    QTest::newRow("upper-case never-media extension") << "Title_dQw4w9WgXcQ.JPG" << watch << none << false;
    QTest::newRow("other video") << "Title_AAAAAAAAAAA.mp4" << watch << none << false;
    // The id must be a separate piece of the name after an underscore. Merely containing it is not
    // enough.
    QTest::newRow("id without underscore") << "TitledQw4w9WgXcQ.mp4" << watch << none << false;
    QTest::newRow("media id piece") << "Clip_abcde.webm" << "https://vimeo.com/1" << std::optional<QString>("vimeo:abcde")
                                    << true;
    // Four characters are too short to count as an id and could be part of an ordinary title; the
    // five of the case above are enough.
    QTest::newRow("media id of four characters") << "Clip_abcd.webm" << "https://vimeo.com/1"
                                                 << std::optional<QString>("vimeo:abcd") << false;
    // For a direct media link the last part of the link has to equal the whole file name, so
    // clip2.mp4 below does not match clip.mp4.
    QTest::newRow("direct media link name") << "clip.mp4" << "https://cdn.example.org/media/clip.mp4" << none << true;
    QTest::newRow("direct link, other name") << "clip2.mp4" << "https://cdn.example.org/media/clip.mp4" << none << false;
}

void DownloadHistoryTest::matchesFromTheFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, source);
    QFETCH(std::optional<QString>, mediaID);
    QFETCH(bool, match);
    ModelFixture f;
    const auto model = f.model();
    model->setDownloadFolder(f.environment.path("dl"));
    writeFile(f.environment.path("dl/" + file));
    // A single video: the item has no source of its own and is keyed on the link field.
    model->setUrl(source);
    model->setPreviewItems({preview(1, std::nullopt, mediaID)});
    // The matches are worked out only by this call, from the folder, link and items as they are
    // now. It therefore comes after all the setters.
    model->refreshDownloadedMatches();
    QCOMPARE(model->downloadedMatches().contains(1), match);
    if (match)
        QCOMPARE(model->downloadedMatches().value(1), QUrl::fromLocalFile(f.environment.path("dl/" + file)));
}

void DownloadHistoryTest::matchesSkipHiddenLinksAndFolders()
{
    ModelFixture f;
    const auto model = f.model();
    const QString folder = f.environment.path("dl");
    model->setDownloadFolder(folder);
    writeFile(f.environment.path("outside/Real_abcde.mp4"));
    // The hidden file, the link and the folder all carry the right id piece and a media extension,
    // so only what they are can exclude them.
    writeFile(folder + "/.Hidden_abcde.mp4");
    QVERIFY(QFile::link(f.environment.path("outside/Real_abcde.mp4"), folder + "/Link_abcde.mp4"));
    QVERIFY(QDir().mkpath(folder + "/Folder_abcde.mp4"));
    model->setPreviewItems({preview(1, "https://vimeo.com/1", "vimeo:abcde")});
    model->refreshDownloadedMatches();
    QVERIFY(model->downloadedMatches().isEmpty());

    // A history row whose path is a link is not a regular file either.
    QVERIFY(f.store->setValue(Model::HistoryKey,
                              *DownloadHistory::encode({row(folder + "/Link_abcde.mp4", std::nullopt, "vimeo:abcde")})));
    const auto restored = f.model();
    restored->setPreviewItems({preview(1, "https://vimeo.com/1", "vimeo:abcde")});
    restored->refreshDownloadedMatches();
    QVERIFY(restored->downloadedMatches().isEmpty());

    // A folder that cannot be listed finds nothing and fails nothing.
    restored->setDownloadFolder(f.environment.path("missing"));
    restored->refreshDownloadedMatches();
    QVERIFY(restored->downloadedMatches().isEmpty());
}

void DownloadHistoryTest::matchesInThePlaylistFolderOfTheSettingsModel()
{
    ModelFixture f;
    const auto main = f.model();
    // The folder searched is the one from main plus the cleaned playlist title: "Mix: Vol 1"
    // becomes "Mix- Vol 1", as in sanitizedFolderNames.
    main->setDownloadFolder(f.environment.path("dl"));
    main->setSaveInPlaylistFolder(true);
    std::unique_ptr<Model> probe(main->makeWorker());
    probe->setDownloadFolder(f.environment.path("elsewhere")); // the probe's own settings are not used
    const QString song = f.environment.path("dl/Mix- Vol 1/Song_abcde.m4a");
    const QString other = f.environment.path("dl/Mix- Vol 1/Other_fghij.m4a");
    writeFile(song);
    writeFile(other);
    writeFile(f.environment.path("dl/Stray_klmno.m4a")); // beside the playlist folder, not in it
    probe->setPreviewIsPlaylist(true);
    probe->setPreviewPlaylistTitle(QStringLiteral("Mix: Vol 1"));
    // Index 2 twice: the first match found for it wins.
    probe->setPreviewItems({preview(1, "https://vimeo.com/1", "vimeo:abcde"), preview(2, "https://vimeo.com/2", "vimeo:fghij"),
                            preview(2, "https://vimeo.com/3", "vimeo:abcde"), preview(4, "https://vimeo.com/4", "vimeo:klmno")});
    // Passing main makes the search use its download folder and its playlist folder setting, while
    // the items and the title come from the probe.
    probe->refreshDownloadedMatches(main.get());
    // Item 4 is missing because Stray_klmno.m4a lies one level above the searched folder.
    QCOMPARE(probe->downloadedMatches(),
             (QMap<int, QUrl>{{1, QUrl::fromLocalFile(song)}, {2, QUrl::fromLocalFile(other)}}));
}

void DownloadHistoryTest::playlistItemsToDownload()
{
    ModelFixture f;
    const auto model = f.model();
    model->setDownloadFolder(f.environment.path("dl"));
    writeFile(f.environment.path("dl/Two_bbbbb.mp4"));
    model->setPreviewIsPlaylist(true);
    model->setPreviewItems({preview(1, "https://vimeo.com/1", "vimeo:aaaaa"), preview(2, "https://vimeo.com/2", "vimeo:bbbbb"),
                            preview(3, "https://vimeo.com/3", "vimeo:ccccc")});
    // Item 3 has no file either, but it is not selected, so it may not appear in any result below.
    model->setSelectedPlaylistItems({1, 2});
    model->refreshDownloadedMatches();
    // Of the selected items 1 and 2, item 2 is on disk and is left out. This relies on skipping
    // being switched on in a fresh model.
    QCOMPARE(model->playlistItemsToDownload(), QSet<int>({1}));
    // No second refresh is needed: the setting is applied when the set is asked for, and the
    // matches stay known.
    model->setSkipDownloaded(false);
    QCOMPARE(model->playlistItemsToDownload(), QSet<int>({1, 2}));
}

void DownloadHistoryTest::openSavedFile_data()
{
    // The file column also says what to create: a final slash means a folder, a final @ a link to
    // a real video, an empty text no file at all, and https: a web address used as it is.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("openerResult");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("issue");
    const QString unavailable = "Saved File Unavailable", failed = QString::fromUtf8("Couldn\u2019t Open Saved File");
    QTest::newRow("video") << "v.mp4" << QByteArray("media") << true << true << QString();
    QTest::newRow("audio") << "a.m4a" << QByteArray("media") << true << true << QString();
    // The opener is called here and reports failure, which gives the same issue title as a file
    // type that is refused.
    QTest::newRow("player failed") << "v.webm" << QByteArray("media") << false << true << failed;
    QTest::newRow("shell script") << "run.sh" << QByteArray("#!/bin/sh\necho hi\n") << true << false << failed;
    QTest::newRow("desktop entry") << "x.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n") << true << false << failed;
    // Without an extension the content decides, and a script is refused.
    QTest::newRow("no extension, script inside") << "movie" << QByteArray("#!/bin/sh\n") << true << false << failed;
    QTest::newRow("missing") << "" << QByteArray() << true << false << unavailable;
    QTest::newRow("folder") << "folder.mp4/" << QByteArray() << true << false << unavailable;
    QTest::newRow("link to a video") << "link.mp4@" << QByteArray() << true << false << unavailable;
    QTest::newRow("web link") << "https://example.com/v.mp4" << QByteArray() << true << false << unavailable;
}

void DownloadHistoryTest::openSavedFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(bool, openerResult);
    QFETCH(bool, opened);
    QFETCH(QString, issue);
    ModelFixture f;
    const auto model = f.model();
    QUrl url = QUrl::fromLocalFile(f.environment.path(file.isEmpty() ? "missing.mp4" : file));
    if (file.startsWith("https:")) {
        url = QUrl(file);
    } else if (file.endsWith('/')) {
        QVERIFY(QDir().mkpath(url.toLocalFile()));
    } else if (file.endsWith('@')) {
        writeFile(f.environment.path("target.mp4"));
        url = QUrl::fromLocalFile(f.environment.path(file.chopped(1)));
        QVERIFY(QFile::link(f.environment.path("target.mp4"), url.toLocalFile()));
    } else if (!file.isEmpty()) {
        writeFile(url.toLocalFile(), contents);
    }
    QList<QUrl> calls;
    // The lambda takes the place of the desktop and records each call, so the test can tell a file
    // that was refused from one whose player failed.
    model->openSavedFile(url, [&](const QUrl &u) {
        calls.append(u);
        return openerResult;
    });
    // Refused files must never reach the opener. An issue alone would not show that, so the number
    // of calls is checked as well.
    QCOMPARE(calls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(calls.first(), url);
    QCOMPARE(model->issues().isEmpty() ? QString() : model->issues().first().title, issue);
}

// QDesktopServices calls the handler by its name through the meta-object system, so open must be a
// slot and the class needs Q_OBJECT.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

void DownloadHistoryTest::openSavedFileWithTheDesktop()
{
    ModelFixture f;
    const auto model = f.model();
    UrlCatcher catcher;
    // From here on file URLs go to the catcher and no real player starts. This covers the call
    // without an opener argument, which uses the desktop.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const QString video = f.environment.path("v.mp4"), script = f.environment.path("v.sh");
    writeFile(video);
    writeFile(script, "#!/bin/sh\n");
    model->openSavedFile(QUrl::fromLocalFile(video));
    model->openSavedFile(QUrl::fromLocalFile(script));
    // Done before the comparisons, because a failing QCOMPARE leaves the function at once and the
    // handler would then point to a destroyed catcher.
    QDesktopServices::unsetUrlHandler("file");
    // Only the video arrives; the script is stopped earlier and causes the single issue checked
    // below.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(video)});
    QCOMPARE(model->issues().size(), 1);
    QCOMPARE(model->issues().first().message,
             QStringLiteral("The system could not open this file in a media player. Choose a compatible player in your "
                            "file manager."));
}

void DownloadHistoryTest::historyDates()
{
    const QDateTime date(QDate(2024, 1, 5), QTime(15, 4), QTimeZone::utc());
    const QString english = historyDateString(date, "en");
    // Only the start and the end are compared, because locale data may put an ordinary or a narrow
    // no-break space before PM.
    QVERIFY2(english.startsWith("Jan 5, 2024, 3:04") && english.endsWith("PM"), qPrintable(english));
    QCOMPARE(historyDateString(date, "de"), QStringLiteral("05.01.2024, 15:04"));
    QVERIFY(!historyDateString(date, "ja").isEmpty());
    // An unknown language code must still give a text and not an empty date.
    QVERIFY(!historyDateString(date, "no-such-language").isEmpty());
}

// Supplies main() for the test. The moc file is included below because classes with Q_OBJECT are
// defined in a .cpp file, and their generated code needs to see those definitions.
QTEST_MAIN(DownloadHistoryTest)
#include "tst_download_history.moc"
