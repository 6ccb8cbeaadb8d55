#include "ContinuousShape.h"
#include "VideoColorTheme.h"
#include "VideoSurfaceStyle.h"

#include <QtTest>

#include <cmath>

namespace {

VideoAppearance appearance(bool dark = true, bool reduceMotion = false, bool reduceTransparency = false,
                           VideoColorTheme theme = VideoColorTheme::midnight)
{
    return {theme, dark, reduceMotion, reduceTransparency};
}

} // namespace

class ColorThemesTest : public QObject {
    Q_OBJECT
private slots:
    void colorTable_data();
    void colorTable();
    void storedValues_data();
    void storedValues();
    void colorFromPackedValue();
    void glassSurface_data();
    void glassSurface();
    void borderIsOneDevicePixel_data();
    void borderIsOneDevicePixel();
    void glassButton_data();
    void glassButton();
    void pickerHighlight();
    void backdrop_data();
    void backdrop();
    void backdropDrift();
    void continuousCorners();
};

void ColorThemesTest::colorTable_data()
{
    QTest::addColumn<VideoColorTheme>("theme");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QStringList>("colors");

    QTest::newRow("midnight") << VideoColorTheme::midnight << "Midnight Slate" << QStringList{"#101725", "#202c40", "#3b82f6", "#20a1ae"};
    QTest::newRow("violet") << VideoColorTheme::violet << "Neon Violet" << QStringList{"#140d20", "#2c1b40", "#a855f7", "#f33fbd"};
    QTest::newRow("emerald") << VideoColorTheme::emerald << "Emerald Forest" << QStringList{"#091c18", "#15352d", "#10b981", "#18aa91"};
    QTest::newRow("crimson") << VideoColorTheme::crimson << "Crimson Rose" << QStringList{"#210f19", "#3c202d", "#f43f5e", "#d43d70"};
    QTest::newRow("amber") << VideoColorTheme::amber << "Sunset Amber" << QStringList{"#211811", "#3d2b1a", "#f59e0b", "#de7544"};
    QTest::newRow("obsidian") << VideoColorTheme::obsidian << "Pure Obsidian (OLED)" << QStringList{"#000000", "#121b20", "#06b6d4", "#068da4"};
}

void ColorThemesTest::colorTable()
{
    QFETCH(VideoColorTheme, theme);
    QFETCH(QString, raw);
    QFETCH(QStringList, colors);
    QCOMPARE(VideoColorThemes::rawValue(theme), raw);
    QCOMPARE(VideoColorThemes::fromRawValue(raw), std::optional(theme));
    QCOMPARE(VideoColorThemes::rawValues().at(int(theme)), raw); // picker order
    const auto c = VideoColorThemes::colors(theme);
    QCOMPARE(QStringList({c.baseBackground.name(), c.raisedBackground.name(), c.accent.name(), c.glow.name()}), colors);
    for (const QColor& color : {c.baseBackground, c.raisedBackground, c.accent, c.glow})
        QCOMPARE(color.alphaF(), 1.0f);
}

void ColorThemesTest::storedValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<VideoColorTheme>("painted");

    QTest::newRow("nothing stored") << QVariant() << VideoColorTheme::midnight;
    QTest::newRow("obsidian") << QVariant("Pure Obsidian (OLED)") << VideoColorTheme::obsidian;
    QTest::newRow("amber") << QVariant("Sunset Amber") << VideoColorTheme::amber;
    QTest::newRow("wrong case") << QVariant("pure obsidian (oled)") << VideoColorTheme::midnight;
    QTest::newRow("case name, not raw value") << QVariant("violet") << VideoColorTheme::midnight;
    QTest::newRow("trailing space") << QVariant("Neon Violet ") << VideoColorTheme::midnight;
    QTest::newRow("empty") << QVariant("") << VideoColorTheme::midnight;
    QTest::newRow("a number") << QVariant(3) << VideoColorTheme::midnight;
    QTest::newRow("a list") << QVariant(QVariantList{"Neon Violet"}) << VideoColorTheme::midnight;
}

void ColorThemesTest::storedValues()
{
    QFETCH(QVariant, stored);
    QFETCH(VideoColorTheme, painted);
    QCOMPARE(VideoColorThemes::fromStoredValue(stored), painted);
}

void ColorThemesTest::colorFromPackedValue()
{
    const QColor color = colorFromRGB(0x3B82F6);
    QCOMPARE(color.red(), 0x3B);
    QCOMPARE(color.green(), 0x82);
    QCOMPARE(color.blue(), 0xF6);
    QCOMPARE(color.alphaF(), 1.0f);
    QCOMPARE(color, QColor::fromRgb(0x3B, 0x82, 0xF6));
    QCOMPARE(colorFromRGB(0xFF123456).name(), QStringLiteral("#123456")); // bits above 23 are ignored
}

void ColorThemesTest::glassSurface_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("reduceTransparency");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<qreal>("controlAlpha");
    QTest::addColumn<bool>("hasMaterial");
    QTest::addColumn<qreal>("raisedAlpha");
    QTest::addColumn<qreal>("borderStartAlpha");
    QTest::addColumn<qreal>("borderEndAlpha");
    QTest::addColumn<qreal>("shadowAlpha");

    QTest::newRow("dark") << true << false << false << 0.2 << true << 0.78 << 0.44 << 0.08 * 0.85 << 0.19;
    QTest::newRow("light") << false << false << false << 0.2 << true << 0.17 << 0.38 << 0.11 * 0.85 << 0.08;
    QTest::newRow("dark highlighted") << true << false << true << 0.2 << true << 0.78 << 0.7 << 0.28 * 0.85 << 0.19;
    QTest::newRow("light highlighted") << false << false << true << 0.2 << true << 0.17 << 0.7 << 0.28 * 0.85 << 0.08;
    QTest::newRow("reduce transparency") << true << true << false << 1.0 << false << 0.78 << 0.44 << 0.08 * 0.85 << 0.19;
}

void ColorThemesTest::glassSurface()
{
    QFETCH(bool, dark);
    QFETCH(bool, reduceTransparency);
    QFETCH(bool, highlighted);
    QFETCH(qreal, controlAlpha);
    QFETCH(bool, hasMaterial);
    QFETCH(qreal, raisedAlpha);
    QFETCH(qreal, borderStartAlpha);
    QFETCH(qreal, borderEndAlpha);
    QFETCH(qreal, shadowAlpha);

    const auto look = glassSurfaceLook(appearance(dark, false, reduceTransparency, VideoColorTheme::emerald),
                                       VideoMaterial::ultraThin, highlighted, 14, 1);
    const auto colors = VideoColorThemes::colors(VideoColorTheme::emerald);
    QCOMPARE_LE(std::abs(look.controlBackground.alphaF() - controlAlpha), 0.005);
    QCOMPARE(look.material.has_value(), hasMaterial);
    QCOMPARE(look.raised.rgb(), colors.raisedBackground.rgb());
    QCOMPARE_LE(std::abs(look.raised.alphaF() - raisedAlpha), 0.005);
    QCOMPARE(look.borderStart.rgb(), colors.accent.rgb());
    QCOMPARE_LE(std::abs(look.borderStart.alphaF() - borderStartAlpha), 0.005);
    QCOMPARE(look.borderEnd.rgb(), primaryLabelColor(dark).rgb());
    QCOMPARE_LE(std::abs(look.borderEnd.alphaF() - borderEndAlpha), 0.005);
    QCOMPARE(look.shadow.rgb(), QColor(Qt::black).rgb());
    QCOMPARE_LE(std::abs(look.shadow.alphaF() - shadowAlpha), 0.005);
    QCOMPARE(look.shadowBlur, 7.0);
    QCOMPARE(look.shadowOffsetY, 3.0);
}

void ColorThemesTest::borderIsOneDevicePixel_data()
{
    QTest::addColumn<qreal>("displayScale");
    QTest::addColumn<qreal>("width");
    QTest::newRow("1x") << 1.0 << 1.0;
    QTest::newRow("2x") << 2.0 << 0.5;
    QTest::newRow("3x") << 3.0 << 1.0 / 3;
    QTest::newRow("below 1") << 0.5 << 1.0;
}

void ColorThemesTest::borderIsOneDevicePixel()
{
    QFETCH(qreal, displayScale);
    QFETCH(qreal, width);
    QCOMPARE(glassSurfaceLook(appearance(), VideoMaterial::thin, false, 10, displayScale).borderWidth, width);
}

void ColorThemesTest::glassButton_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("active");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("opacity");

    QTest::newRow("resting") << true << false << false << false << false << 1.0 << 1.0;
    QTest::newRow("hovered") << true << true << false << false << true << 1.02 << 1.0;
    QTest::newRow("pressed") << true << false << true << false << true << 0.98 << 1.0;
    QTest::newRow("pressed while hovered") << true << true << true << false << true << 0.98 << 1.0;
    QTest::newRow("reduce motion") << true << true << true << true << true << 1.0 << 1.0;
    QTest::newRow("disabled") << false << false << false << false << false << 1.0 << 0.48;
    QTest::newRow("disabled hovered") << false << true << false << false << false << 1.0 << 0.48;
    QTest::newRow("disabled pressed") << false << true << true << false << false << 1.0 << 0.48;
}

void ColorThemesTest::glassButton()
{
    QFETCH(bool, enabled);
    QFETCH(bool, hovered);
    QFETCH(bool, pressed);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, active);
    QFETCH(qreal, scale);
    QFETCH(qreal, opacity);
    for (bool prominent : {false, true}) {
        const auto look = glassButtonLook(appearance(true, reduceMotion), enabled, hovered, pressed, prominent);
        QCOMPARE(look.active, active);
        QCOMPARE(look.scale, scale);
        QCOMPARE(look.opacity, opacity);
        QCOMPARE(look.overlayOpacity, active ? 1.0 : 0.0);
        QCOMPARE(look.foreground, prominent ? QColor(Qt::white) : primaryLabelColor(true));
    }
    const auto a = appearance(true, false, false, VideoColorTheme::crimson);
    QCOMPARE(prominentFillStart(a), colorFromRGB(0xF43F5E));
    QCOMPARE(prominentFillEnd(a).rgb(), colorFromRGB(0xF43F5E).rgb());
    QCOMPARE_LE(std::abs(prominentFillEnd(a).alphaF() - 0.72), 0.005);
}

void ColorThemesTest::pickerHighlight()
{
    const auto a = appearance(true, false, false, VideoColorTheme::violet);
    const auto lit = pickerHighlightLook(a, true, true);
    QVERIFY(lit.lit);
    QCOMPARE(lit.fill.rgb(), colorFromRGB(0xA855F7).rgb());
    QCOMPARE_LE(std::abs(lit.fill.alphaF() - 0.14), 0.005);
    QCOMPARE_LE(std::abs(lit.stroke.alphaF() - 0.32), 0.005);
    QCOMPARE(lit.scale, 1.02);
    for (const auto& [enabled, hovered] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        const auto look = pickerHighlightLook(a, enabled, hovered);
        QVERIFY(!look.lit);
        QCOMPARE(look.fill.alpha(), 0);
        QCOMPARE(look.stroke.alpha(), 0);
        QCOMPARE(look.scale, 1.0);
    }
    QCOMPARE(pickerHighlightLook(appearance(true, true), true, true).scale, 1.0);
}

void ColorThemesTest::backdrop_data()
{
    QTest::addColumn<VideoColorTheme>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<qreal>("endAlpha");
    QTest::addColumn<qreal>("accentAlpha");
    QTest::addColumn<qreal>("glowAlpha");

    QTest::newRow("midnight dark") << VideoColorTheme::midnight << true << "#101725" << "#202c40" << 1.0 << 0.34 << 0.23;
    QTest::newRow("obsidian dark is black to black") << VideoColorTheme::obsidian << true << "#000000" << "#000000" << 1.0 << 0.34 << 0.23;
    QTest::newRow("amber light") << VideoColorTheme::amber << false << "#ffffff" << "#3d2b1a" << 0.18 << 0.24 << 0.18;
    QTest::newRow("obsidian light") << VideoColorTheme::obsidian << false << "#ffffff" << "#121b20" << 0.18 << 0.24 << 0.18;
}

void ColorThemesTest::backdrop()
{
    QFETCH(VideoColorTheme, theme);
    QFETCH(bool, dark);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(qreal, endAlpha);
    QFETCH(qreal, accentAlpha);
    QFETCH(qreal, glowAlpha);
    const auto look = ambientBackdropLook(appearance(dark, false, false, theme), 0);
    const auto colors = VideoColorThemes::colors(theme);
    QCOMPARE(look.gradientStart.name(), start);
    QCOMPARE(look.gradientEnd.name(), end);
    QCOMPARE_LE(std::abs(look.gradientEnd.alphaF() - endAlpha), 0.005);
    QCOMPARE(look.accentSpot.rgb(), colors.accent.rgb());
    QCOMPARE_LE(std::abs(look.accentSpot.alphaF() - accentAlpha), 0.005);
    QCOMPARE(look.glowSpot.rgb(), colors.glow.rgb());
    QCOMPARE_LE(std::abs(look.glowSpot.alphaF() - glowAlpha), 0.005);
    QCOMPARE(look.accentCenter, QPointF(0.07, 0.04));
    QCOMPARE(look.glowCenter, QPointF(0.94, 0.5));
    QCOMPARE(look.accentRadius, 570.0);
    QCOMPARE(look.glowRadius, 490.0);
}

void ColorThemesTest::backdropDrift()
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QCOMPARE(secondsSinceReferenceDate(reference.addSecs(10)), 10.0);
    QCOMPARE(secondsSinceReferenceDate(reference.addMSecs(-1500)), -1.5);

    const double quarterSwing = M_PI / 2 / 0.125; // sin reaches 1 here
    QCOMPARE(ambientPhase(quarterSwing, true, false), 1.0);
    QCOMPARE(ambientPhase(quarterSwing, false, false), 0.0);
    QCOMPARE(ambientPhase(quarterSwing, true, true), 0.0);
    QCOMPARE(ambientPhase(0, true, false), 0.0);

    const auto moved = ambientBackdropLook(appearance(), 1);
    QCOMPARE(moved.accentCenter, QPointF(0.07 + 0.035, 0.04));
    QCOMPARE(moved.glowCenter, QPointF(0.94, 0.5 + 0.055));
    const auto other = ambientBackdropLook(appearance(), -1);
    QCOMPARE(other.accentCenter, QPointF(0.07 - 0.035, 0.04));
    QCOMPARE(other.glowCenter, QPointF(0.94, 0.5 - 0.055));
}

void ColorThemesTest::continuousCorners()
{
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath path = continuousRoundedRect(rect, 12);
    QCOMPARE_LE(std::abs(path.boundingRect().left() - rect.left()), 0.01);
    QCOMPARE_LE(std::abs(path.boundingRect().bottom() - rect.bottom()), 0.01);
    QVERIFY(path.contains(rect.center()));
    // The corners are cut away; the curve crosses the diagonal about 3.54 points from the corner.
    for (const QPointF& corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        const QPointF inward = rect.center() - corner;
        const QPointF step(inward.x() > 0 ? 1 : -1, inward.y() > 0 ? 1 : -1);
        QVERIFY(!path.contains(corner + step * 3.3));
        QVERIFY(path.contains(corner + step * 3.8));
        QVERIFY(path.contains(corner + QPointF(step.x() * 30, step.y() * 0.5))); // straight edge away from it
    }
    // A radius too large for the rectangle is limited, and the shape stays inside it.
    const QPainterPath pill = continuousRoundedRect(QRectF(0, 0, 40, 20), 100);
    QVERIFY(QRectF(-0.01, -0.01, 40.02, 20.02).contains(pill.boundingRect()));
    QVERIFY(pill.contains(QPointF(20, 10)));
    QCOMPARE(continuousRoundedRect(QRectF(0, 0, 10, 10), 0).boundingRect(), QRectF(0, 0, 10, 10));
    QVERIFY(continuousRoundedRect(QRectF(), 5).isEmpty());
}

QTEST_GUILESS_MAIN(ColorThemesTest)
#include "tst_color_themes.moc"
