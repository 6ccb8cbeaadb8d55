// The texts of a login device, the lockout countdown and the provider buttons.
#include "VideoCloudRecords.h"
#include "VideoLoginDevice.h"

#include <QtTest>

namespace {

const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());

VideoLoginDevice device()
{
    VideoLoginDevice entry;
    entry.id = QStringLiteral("d1");
    entry.device = QStringLiteral("Mac14,2");
    entry.platform = QStringLiteral("macOS 15.1");
    entry.location = QStringLiteral("Berlin, DE");
    entry.loginAt = QDateTime(QDate(2024, 1, 5), QTime(15, 4), QTimeZone::utc());
    return entry;
}

} // namespace

class CloudDevicesTest : public QObject
{
    Q_OBJECT
private slots:
    void deviceName_data();
    void deviceName();
    void providerLabel_data();
    void providerLabel();
    void detailText_data();
    void detailText();
    void statusText_data();
    void statusText();
    void loginDateText_data();
    void loginDateText();
    void remainingText_data();
    void remainingText();
    void providers();
};

void CloudDevicesTest::deviceName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::newRow("MacBookPro18,3") << "MacBookPro18,3" << "MacBook Pro (MacBookPro18,3)";
    QTest::newRow("Mac17,2") << "Mac17,2" << "MacBook Pro (Mac17,2)";
    QTest::newRow("Mac14,2") << "Mac14,2" << "Mac14,2";
    QTest::newRow("MacBookAir10,1") << "MacBookAir10,1" << "MacBook Air (MacBookAir10,1)";
    QTest::newRow("Macmini9,1") << "Macmini9,1" << "Mac mini (Macmini9,1)";
    QTest::newRow("iMac21,1") << "iMac21,1" << "iMac (iMac21,1)";
    QTest::newRow("case counts") << "imac21,1" << "imac21,1";
    QTest::newRow("a Linux PC") << "Linux PC" << "Linux PC";
    QTest::newRow("empty") << "" << "";
}

void CloudDevicesTest::deviceName()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    VideoLoginDevice entry = device();
    entry.device = model;
    QCOMPARE(entry.deviceName(), name);
}

void CloudDevicesTest::providerLabel_data()
{
    QTest::addColumn<QString>("provider"); // "-" for absent
    QTest::addColumn<QString>("label");
    QTest::newRow("google") << "google.com" << "Google";
    QTest::newRow("facebook") << "facebook.com" << "Facebook";
    QTest::newRow("password") << "password" << "Email & Password";
    QTest::newRow("other case") << "Google.com" << "Sign-in method not recorded";
    QTest::newRow("bare name") << "google" << "Sign-in method not recorded";
    QTest::newRow("absent") << "-" << "Sign-in method not recorded";
}

void CloudDevicesTest::providerLabel()
{
    QFETCH(QString, provider);
    QFETCH(QString, label);
    VideoLoginDevice entry = device();
    if (provider != QLatin1String("-"))
        entry.provider = provider;
    QCOMPARE(entry.providerLabel(), label);
}

void CloudDevicesTest::detailText_data()
{
    QTest::addColumn<QString>("address"); // "-" for absent
    QTest::addColumn<QString>("text");
    QTest::newRow("no address") << "-" << "Berlin, DE";
    QTest::newRow("ends in .0") << "84.12.7.0" << "Berlin, DE · 84.12.7.xxx";
    QTest::newRow("ends in .10") << "84.12.7.10" << "Berlin, DE · 84.12.7.10";
    QTest::newRow("masked otherwise") << "2001:db8::*" << "Berlin, DE · 2001:db8::*";
}

void CloudDevicesTest::detailText()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    VideoLoginDevice entry = device();
    if (address != QLatin1String("-"))
        entry.maskedIP = address;
    QCOMPARE(entry.detailText(), text);
}

void CloudDevicesTest::statusText_data()
{
    QTest::addColumn<double>("lastSeenAgo"); // seconds; NaN for absent (loginAt counts)
    QTest::addColumn<double>("loginAgo");
    QTest::addColumn<int>("active");         // -1 absent, 0 false, 1 true
    QTest::addColumn<QString>("text");
    const double none = qQNaN();
    QTest::newRow("119 s") << 119.0 << 9000.0 << -1 << "Active now";
    QTest::newRow("120 s") << 120.0 << 9000.0 << -1 << "Last seen 2m ago";
    QTest::newRow("59 min 59 s") << 3599.0 << 9000.0 << 1 << "Last seen 59m ago";
    QTest::newRow("60 min") << 3600.0 << 9000.0 << -1 << "Last seen 1h ago";
    QTest::newRow("1439 min") << 1439 * 60.0 << 1e6 << -1 << "Last seen 23h ago";
    QTest::newRow("1440 min") << 1440 * 60.0 << 1e6 << -1 << "Last seen 1d ago";
    QTest::newRow("9 days") << 9 * 86400.0 + 5 << 1e7 << -1 << "Last seen 9d ago";
    QTest::newRow("in the future") << -600.0 << 9000.0 << -1 << "Active now";
    QTest::newRow("login time without last seen") << none << 300.0 << -1 << "Last seen 5m ago";
    QTest::newRow("signed out wins") << 10.0 << 9000.0 << 0 << "Signed out or expired";
}

void CloudDevicesTest::statusText()
{
    QFETCH(double, lastSeenAgo);
    QFETCH(double, loginAgo);
    QFETCH(int, active);
    QFETCH(QString, text);
    VideoLoginDevice entry = device();
    entry.loginAt = now.addMSecs(qint64(-loginAgo * 1000));
    if (!qIsNaN(lastSeenAgo))
        entry.lastSeen = now.addMSecs(qint64(-lastSeenAgo * 1000));
    if (active >= 0)
        entry.active = active == 1;
    QCOMPARE(entry.statusText(now), text);
}

void CloudDevicesTest::loginDateText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    // English takes the fixed pattern as written, with a plain space before AM/PM (CLDR 42's own
    // English forms put a narrow no-break space there); other languages the locale's own forms.
    QTest::newRow("en, UTC") << "en" << QByteArray("UTC") << QStringLiteral("Jan 5, 2024 at 3:04 PM");
    QTest::newRow("en, Tokyo") << "en" << QByteArray("Asia/Tokyo") << QStringLiteral("Jan 6, 2024 at 12:04 AM");
    QTest::newRow("de, UTC") << "de" << QByteArray("UTC") << QStringLiteral("05.01.2024, 15:04");
    QTest::newRow("de, New York") << "de" << QByteArray("America/New_York") << QStringLiteral("05.01.2024, 10:04");
}

void CloudDevicesTest::loginDateText()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QCOMPARE(device().loginDateText(language, QTimeZone(zone)), text);
}

void CloudDevicesTest::remainingText_data()
{
    QTest::addColumn<double>("seconds"); // until the retry time
    QTest::addColumn<QString>("text");   // empty: nothing
    QTest::newRow("0.2 s") << 0.2 << "00:01";
    QTest::newRow("1 s") << 1.0 << "00:01";
    QTest::newRow("59.2 s") << 59.2 << "01:00";
    QTest::newRow("61 s") << 61.0 << "01:01";
    QTest::newRow("3601 s") << 3601.0 << "60:01";
    QTest::newRow("3601.5 s") << 3601.5 << "";
    QTest::newRow("at the time") << 0.0 << "";
    QTest::newRow("passed") << -5.0 << "";
}

void CloudDevicesTest::remainingText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    const auto result = VideoCloudLockout::remainingText(now.addMSecs(qint64(seconds * 1000)), now);
    QCOMPARE(result.value_or(QString()), text);
    QCOMPARE(result.has_value(), !text.isEmpty());
}

void CloudDevicesTest::providers()
{
    QCOMPARE(VideoCloudProviders::allCases(), (QList{VideoCloudProvider::google, VideoCloudProvider::facebook}));
    QCOMPARE(VideoCloudProviders::title(VideoCloudProvider::google), QStringLiteral("Continue with Google"));
    QCOMPARE(VideoCloudProviders::title(VideoCloudProvider::facebook), QStringLiteral("Continue with Facebook"));
    QCOMPARE(VideoCloudProviders::fromRawValue("facebook"), VideoCloudProvider::facebook);
    QCOMPARE(VideoCloudProviders::fromRawValue("Google"), std::nullopt);
    QCOMPARE(VideoCloudProviders::fromRawValue(""), std::nullopt);
}

QTEST_GUILESS_MAIN(CloudDevicesTest)
#include "tst_cloud_devices.moc"
