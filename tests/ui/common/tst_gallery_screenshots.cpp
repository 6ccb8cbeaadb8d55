// Renders the gallery of surfaces and buttons with the screenshot tool in every theme, right to left,
// in the light scheme and with reduce transparency, into <build>/screenshots/ui-common/ for a person to
// look at. Each render must finish without a QML warning and show a picture, not a blank.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtTest>

class GalleryScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void gallery_data();
    void gallery();
    void effects_data();
    void effects();
};

void GalleryScreenshotsTest::gallery_data()
{
    QTest::addColumn<QStringList>("options");
    const std::pair<const char*, const char*> themes[] = {
        {"gallery-midnight", "Midnight Slate"}, {"gallery-violet", "Neon Violet"}, {"gallery-emerald", "Emerald Forest"},
        {"gallery-crimson", "Crimson Rose"},    {"gallery-amber", "Sunset Amber"}, {"gallery-obsidian", "Pure Obsidian (OLED)"}};
    for (const auto& [tag, theme] : themes)
        QTest::newRow(tag) << QStringList{"--theme", theme};
    QTest::newRow("gallery-arabic") << QStringList{"--language", "ar", "--theme", "Neon Violet"};
    QTest::newRow("gallery-hebrew-light") << QStringList{"--language", "he", "--scheme", "light"};
    QTest::newRow("gallery-light") << QStringList{"--scheme", "light", "--theme", "Emerald Forest"};
    QTest::newRow("gallery-opaque") << QStringList{"--reduce-transparency", "--theme", "Crimson Rose"};
    QTest::newRow("gallery-japanese-2x") << QStringList{"--language", "ja", "--scale", "2"};
}

void GalleryScreenshotsTest::gallery()
{
    QFETCH(QStringList, options);
    const QString output = QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(QTest::currentDataTag());
    QFile::remove(output);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(SCREENSHOT_TOOL),
               QStringList{"--qml", QStringLiteral(GALLERY_QML), "--size", "900x420", "--output", output} + options);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0); // 2 would mean QML warnings

    const QImage image(output);
    const int scale = options.contains("--scale") ? 2 : 1;
    QCOMPARE(image.size(), QSize(900, 420) * scale);
    // Not a blank: the picture holds many distinct colours (backdrop, cards, text).
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
    qInfo("%s", qPrintable(QFileInfo(output).absoluteFilePath()));
}

void GalleryScreenshotsTest::effects_data()
{
    QTest::addColumn<QStringList>("options");
    // Frame dates picked so the bands sit inside their bars and the pulse is near its brightest.
    QTest::newRow("effects-t0") << QStringList{"--effect-time", "0"};
    QTest::newRow("effects-midway") << QStringList{"--effect-time", "0.35", "--theme", "Emerald Forest"};
    QTest::newRow("effects-light-arabic") << QStringList{"--effect-time", "0.9", "--scheme", "light", "--language", "ar"};
    QTest::newRow("effects-reduce-motion") << QStringList{};
}

void GalleryScreenshotsTest::effects()
{
    QFETCH(QStringList, options);
    const QString output = QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(QTest::currentDataTag());
    QFile::remove(output);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(SCREENSHOT_TOOL),
               QStringList{"--qml", QStringLiteral(EFFECTS_QML), "--size", "760x300", "--scale", "2", "--output", output} + options);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QImage(output).size(), QSize(1520, 600));
    qInfo("%s", qPrintable(QFileInfo(output).absoluteFilePath()));
}

QTEST_GUILESS_MAIN(GalleryScreenshotsTest)
#include "tst_gallery_screenshots.moc"
