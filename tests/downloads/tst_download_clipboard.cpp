// The link field and the clipboard: automatic pasting of a copied link, the offered link, the Paste
// command, links from the in-app browser, and the size-estimate reset when the link changes.
#include "DownloadModelTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace tavrin::test;

namespace {
const QString A = QStringLiteral("https://youtu.be/AAAAAAAAAAA");
const QString B = QStringLiteral("https://www.youtube.com/watch?v=BBBBBBBBBBB");
} // namespace

class DownloadClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void autoPasteFillsAnEmptyField();
    void theSameCopyIsLookedAtOnce();
    void aCopyOfTheLinkInTheFieldIsIgnored();
    void offeredWhenAutoPasteIsOff();
    void offeredWhenOnlyIntoAnEmptyField();
    void offerIsWithdrawnWhenTheClipboardHoldsNoLink();
    void clipboardTextThatIsNotALink_data();
    void clipboardTextThatIsNotALink();
    void pasteCommand_data();
    void pasteCommand();
    void browserLinks();
    void linkChangeResetsTheEstimate();
    void desktopClipboardCountsItsChanges();
};

void DownloadClipboardTest::autoPasteFillsAnEmptyField()
{
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    QSignalSpy urlChanged(model.get(), &VideoDownloaderModel::urlChanged);
    board.copy("Look at this: " + A + " !");
    model->checkClipboardForLink(board, true);
    QCOMPARE(model->url(), A);
    QVERIFY(model->clipboardLink().isEmpty());
    QCOMPARE(urlChanged.size(), 1);
}

void DownloadClipboardTest::theSameCopyIsLookedAtOnce()
{
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    board.copy(A);
    model->checkClipboardForLink(board, true);
    model->setUrl(QString()); // the user clears the field; the clipboard has not changed since
    model->checkClipboardForLink(board, true);
    QCOMPARE(model->url(), QString());
    // A new copy of the same link is pasted again.
    board.copy(A);
    model->checkClipboardForLink(board, true);
    QCOMPARE(model->url(), A);
}

void DownloadClipboardTest::aCopyOfTheLinkInTheFieldIsIgnored()
{
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    model->setUrl(A);
    board.copy(A);
    model->checkClipboardForLink(board, false);
    QCOMPARE(model->url(), A);
    QVERIFY(model->clipboardLink().isEmpty());
    // The first link is the one in the field: the second is not taken instead.
    board.copy(A + "\n" + B);
    model->checkClipboardForLink(board, false);
    QCOMPARE(model->url(), A);
    QVERIFY(model->clipboardLink().isEmpty());
}

void DownloadClipboardTest::offeredWhenAutoPasteIsOff()
{
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    model->setAutoPaste(false);
    board.copy(B);
    model->checkClipboardForLink(board, false);
    QCOMPARE(model->url(), QString());
    QCOMPARE(model->clipboardLink(), QUrl(B));
    model->useClipboardLink();
    QCOMPARE(model->url(), B);
    QVERIFY(model->clipboardLink().isEmpty());
    model->useClipboardLink(); // nothing offered: nothing changes
    QCOMPARE(model->url(), B);
}

void DownloadClipboardTest::offeredWhenOnlyIntoAnEmptyField()
{
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    model->setUrl(QStringLiteral("typing…"));
    board.copy(B);
    model->checkClipboardForLink(board, true);
    QCOMPARE(model->url(), QStringLiteral("typing…"));
    QCOMPARE(model->clipboardLink(), QUrl(B));
    // Without that restriction the copied link replaces what is typed.
    board.copy(A);
    model->checkClipboardForLink(board, false);
    QCOMPARE(model->url(), A);
}

void DownloadClipboardTest::offerIsWithdrawnWhenTheClipboardHoldsNoLink()
{
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    model->setAutoPaste(false);
    board.copy(B);
    model->checkClipboardForLink(board, false);
    QVERIFY(!model->clipboardLink().isEmpty());
    board.copy(std::nullopt); // an image, say
    model->checkClipboardForLink(board, false);
    QVERIFY(model->clipboardLink().isEmpty());
}

void DownloadClipboardTest::clipboardTextThatIsNotALink_data()
{
    QTest::addColumn<QString>("copied");
    QTest::newRow("words") << "just some words";
    QTest::newRow("unsupported site") << "https://example.com/watch?v=1";
    QTest::newRow("credentials") << "https://user:secret@youtu.be/AAAAAAAAAAA";
    QTest::newRow("control characters") << QString("https://youtu.be/\x01\x02");
    QTest::newRow("10,000 characters") << QString(10000, QChar(0x263A));
    QTest::newRow("other scheme") << "ftp://youtu.be/AAAAAAAAAAA";
}

void DownloadClipboardTest::clipboardTextThatIsNotALink()
{
    QFETCH(QString, copied);
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    board.copy(copied);
    model->checkClipboardForLink(board, true);
    QCOMPARE(model->url(), QString());
    QVERIFY(model->clipboardLink().isEmpty());
    QVERIFY(model->issues().isEmpty());
}

void DownloadClipboardTest::pasteCommand_data()
{
    QTest::addColumn<std::optional<QString>>("copied");
    QTest::addColumn<QString>("url");
    QTest::newRow("a supported link") << std::optional<QString>(A) << A;
    QTest::newRow("any web link") << std::optional<QString>("  https://example.com/page  ") << "https://example.com/page";
    QTest::newRow("a link inside text") << std::optional<QString>("see " + B + ", then " + A) << B;
    QTest::newRow("no link") << std::optional<QString>("hello") << QString();
    QTest::newRow("nothing") << std::optional<QString>() << QString();
    QTest::newRow("a link with spaces") << std::optional<QString>("https://exa mple.com/a") << QString();
}

void DownloadClipboardTest::pasteCommand()
{
    QFETCH(std::optional<QString>, copied);
    QFETCH(QString, url);
    ModelFixture f;
    FakePasteboard board;
    const auto model = f.model();
    model->setGeneralPasteboard(&board);
    board.copy(copied);
    model->pasteLinkFromClipboard();
    QCOMPARE(model->url(), url);
    if (url.isEmpty()) {
        QCOMPARE(model->issues().size(), 1);
        QCOMPARE(model->issues().first().title, QStringLiteral("Invalid Video Link"));
        QCOMPARE(model->issues().first().message,
                 QStringLiteral("Copy a complete HTTP or HTTPS video link to the clipboard."));
    } else {
        QVERIFY(model->issues().isEmpty());
    }
}

void DownloadClipboardTest::browserLinks()
{
    ModelFixture f;
    const auto model = f.model();
    model->acceptBrowserLink(QUrl("https://www.youtube.com/"));
    QCOMPARE(model->url(), QString());
    model->acceptBrowserLink(QUrl("https://www.youtube.com/feed/subscriptions"));
    QCOMPARE(model->url(), QString());
    model->acceptBrowserLink(QUrl(B));
    QCOMPARE(model->url(), B);
    QSignalSpy changed(model.get(), &VideoDownloaderModel::urlChanged);
    model->acceptBrowserLink(QUrl(B)); // already in the field
    QCOMPARE(changed.size(), 0);
}

void DownloadClipboardTest::linkChangeResetsTheEstimate()
{
    ModelFixture f;
    const auto model = f.model();
    const auto estimated = [&] {
        model->setFormatEstimate(VideoFormatEstimate{1000, false, 720});
        model->setFormatEstimateStatus(QStringLiteral("12 MB"));
    };
    estimated();
    model->setUrl(A);
    QVERIFY(!model->formatEstimate());
    QCOMPARE(model->formatEstimateStatus(), QStringLiteral("Choose quality and scan to estimate the file size."));

    estimated();
    model->setUrl("  " + A + "\n"); // the same link: the estimate stays
    QVERIFY(model->formatEstimate());

    model->setUrl(QStringLiteral("not a link")); // a link became none
    QVERIFY(!model->formatEstimate());
    estimated();
    model->setUrl(QStringLiteral("still not a link")); // none stays none
    QVERIFY(model->formatEstimate());

    model->setUrl(B);
    model->setUrl(QString());
    QCOMPARE(model->formatEstimateStatus(), QStringLiteral("Paste a link, choose quality, then scan its size."));

    // Choosing another preset drops the estimate; choosing the same one keeps it.
    estimated();
    model->setFormat(model->format());
    QVERIFY(model->formatEstimate());
    model->setFormat(QStringLiteral("720p MP4"));
    QVERIFY(!model->formatEstimate());
}

void DownloadClipboardTest::desktopClipboardCountsItsChanges()
{
    VideoClipboardPasteboard board;
    const qint64 before = board.changeCount();
    QGuiApplication::clipboard()->setText(A);
    QTRY_VERIFY(board.changeCount() > before);
    QCOMPARE(board.string(), std::optional<QString>(A));

    ModelFixture f;
    const auto model = f.model();
    model->checkClipboardForLink(true); // the desktop clipboard
    QCOMPARE(model->url(), A);
}

QTEST_MAIN(DownloadClipboardTest)
#include "tst_download_clipboard.moc"
