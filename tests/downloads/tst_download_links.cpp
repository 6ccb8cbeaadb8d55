// Link recognition: what counts as a web link, which links are single-video pages of the recognised
// sites, finding a link in free text, and the canonical key of a video across link forms.
#include "VideoLinks.h"

#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
const std::optional<QString> none;
QString text(const std::optional<QUrl> &url) { return url ? absoluteText(*url) : QStringLiteral("<none>"); }
QString text(const std::optional<QString> &value) { return value.value_or(QStringLiteral("<none>")); }
} // namespace

class DownloadLinksTest : public QObject {
    Q_OBJECT

private slots:
    void linkURL_data();
    void linkURL();
    void supportedVideoLinks_data();
    void supportedVideoLinks();
    void singleVideoPageIgnoresTheHost();
    void firstSupportedLink_data();
    void firstSupportedLink();
    void resolvedLinkURL_data();
    void resolvedLinkURL();
    void canonicalLinkKey_data();
    void canonicalLinkKey();
    void sameVideoSameKey();
};

void DownloadLinksTest::linkURL_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper-case https with blanks") << " \tHTTPS://WWW.Example.com/Watch?v=1 \n" << "https://www.example.com/Watch?v=1";
    QTest::newRow("plain http") << "http://example.com" << "http://example.com";
    QTest::newRow("blank inside") << "https://example.com/a b" << "<none>";
    QTest::newRow("line break inside") << "https://example.com/a\nb" << "<none>";
    QTest::newRow("ftp") << "ftp://example.com/video.mp4" << "<none>";
    QTest::newRow("javascript") << "javascript:alert(1)" << "<none>";
    QTest::newRow("no host") << "https:///watch?v=1" << "<none>";
    QTest::newRow("scheme only") << "https://" << "<none>";
    QTest::newRow("no scheme") << "youtube.com/watch?v=1" << "<none>";
    QTest::newRow("empty") << "" << "<none>";
    QTest::newRow("control character") << QString("https://example.com/a\x01" "b") << "<none>";
    QTest::newRow("NUL") << QString::fromUtf16(u"https://example.com/a\u0000b", 23) << "<none>";
    QTest::newRow("credentials are still a link") << "https://user:secret@example.com/v" << "https://user:secret@example.com/v";
    QTest::newRow("10,000 characters") << "https://example.com/" + QString(10000, 'a') << "https://example.com/" + QString(10000, 'a');
}

void DownloadLinksTest::linkURL()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(text(::linkURL(input)), expected);
}

void DownloadLinksTest::supportedVideoLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("singlePage");
    QTest::newRow("direct MP4 in capitals, any host") << "https://cdn.example.org/media/clip.MP4" << true << true;
    QTest::newRow("direct webm with query") << "http://127.0.0.1:8080/a.webm?token=1" << true << true;
    QTest::newRow("direct file of another type") << "https://cdn.example.org/clip.mkv" << false << false;
    QTest::newRow("home page") << "https://www.youtube.com/" << false << false;
    QTest::newRow("watch page") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << true << true;
    QTest::newRow("watch page of the bare domain") << "https://youtube.com/watch?v=x" << true << true;
    QTest::newRow("watch later is not watch") << "https://www.youtube.com/watchlater" << false << false;
    QTest::newRow("short link without path") << "https://youtu.be/" << false << false;
    QTest::newRow("short link") << "https://youtu.be/dQw4w9WgXcQ" << true << true;
    QTest::newRow("status after user name") << "https://x.com/someone/status/1234" << true << true;
    QTest::newRow("former Twitter domain") << "https://mobile.twitter.com/a/status/1" << true << true;
    QTest::newRow("TikTok video") << "https://www.tiktok.com/@user/video/7234" << true << true;
    QTest::newRow("TikTok short link") << "https://vm.tiktok.com/ZMabc/" << true << true;
    QTest::newRow("Instagram reel") << "https://www.instagram.com/reel/Cabc/" << true << true;
    QTest::newRow("Facebook watch folder") << "https://www.facebook.com/watch/?v=10" << true << true;
    QTest::newRow("Facebook short video link") << "https://fb.watch/abc/" << true << true;
    QTest::newRow("Reddit comments") << "https://www.reddit.com/r/videos/comments/abc/title/" << true << true;
    QTest::newRow("Reddit short link") << "https://redd.it/abc" << true << true;
    QTest::newRow("Pinterest pin") << "https://www.pinterest.com/pin/123/" << true << true;
    QTest::newRow("Pinterest short link") << "https://pin.it/abc" << true << true;
    QTest::newRow("Vimeo number") << "https://vimeo.com/123456" << true << true;
    QTest::newRow("Vimeo channel") << "https://vimeo.com/channels/staff" << false << false;
    QTest::newRow("Vimeo subdomain number") << "https://player.vimeo.com/123" << false << false;
    QTest::newRow("Dailymotion video") << "http://www.dailymotion.com/video/x7abc" << true << true;
    QTest::newRow("Twitch videos") << "https://www.twitch.tv/videos/123" << true << true;
    QTest::newRow("look-alike host") << "https://notyoutube.com/watch?v=1" << false << true;
    QTest::newRow("unrecognised site") << "https://example.com/watch?v=1" << false << true;
    QTest::newRow("user and password") << "https://user:pw@www.youtube.com/watch?v=1" << false << true;
    QTest::newRow("user on a direct file") << "https://user@cdn.example.org/a.mp4" << false << true;
    QTest::newRow("ftp direct file") << "ftp://cdn.example.org/a.mp4" << false << true;
}

void DownloadLinksTest::supportedVideoLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, supported);
    QFETCH(bool, singlePage);
    const QUrl url(link);
    QCOMPARE(isSupportedVideoLink(url), supported);
    QCOMPARE(isSingleVideoPage(url), singlePage);
}

void DownloadLinksTest::singleVideoPageIgnoresTheHost()
{
    // The in-app browser asks about pages of any site.
    QVERIFY(isSingleVideoPage(QUrl("https://example.com/user/status/1")));
    QVERIFY(isSingleVideoPage(QUrl("https://example.com/playlist")));
    QVERIFY(isSingleVideoPage(QUrl("https://example.com/playlist/x")));
    QVERIFY(!isSingleVideoPage(QUrl("https://example.com/playlists")));
    QVERIFY(!isSingleVideoPage(QUrl("https://example.com/")));
}

void DownloadLinksTest::firstSupportedLink_data()
{
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<std::optional<QString>>("excluding");
    QTest::addColumn<QString>("expected");
    const QString a = "https://youtu.be/AAAAAAAAAAA", b = "https://youtu.be/BBBBBBBBBBB";
    QTest::newRow("no text") << none << none << "<none>";
    QTest::newRow("no link") << std::optional<QString>("nothing to see") << none << "<none>";
    QTest::newRow("the text is the link") << std::optional<QString>("  " + a + "\n") << none << a;
    QTest::newRow("first of two") << std::optional<QString>("see " + a + " and " + b) << none << a;
    QTest::newRow("first is the excluded one: none")
        << std::optional<QString>("see " + a + " and " + b) << std::optional<QString>(a) << "<none>";
    QTest::newRow("other exclusion") << std::optional<QString>("see " + a) << std::optional<QString>(b) << a;
    QTest::newRow("unsupported link first") << std::optional<QString>("https://example.com/page " + b) << none << b;
    QTest::newRow("sentence full stop") << std::optional<QString>("Watch https://vimeo.com/123.") << none
                                        << "https://vimeo.com/123";
    QTest::newRow("in brackets") << std::optional<QString>("(https://vimeo.com/123)") << none << "https://vimeo.com/123";
    QTest::newRow("brackets of the link kept")
        << std::optional<QString>("https://cdn.example.org/a_(1).mp4") << none << "https://cdn.example.org/a_(1).mp4";
    QTest::newRow("angle brackets") << std::optional<QString>("<" + a + ">") << none << a;
    QTest::newRow("glued to a word") << std::optional<QString>("x" + a) << none << "<none>";
    QTest::newRow("after a colon") << std::optional<QString>("link:" + a) << none << a;
    QTest::newRow("credentials skipped")
        << std::optional<QString>("https://u:p@youtu.be/AAAAAAAAAAA " + b) << none << b;
    QTest::newRow("control characters around")
        << std::optional<QString>(QString("\x02%1\x03").arg(a)) << none << a;
    QTest::newRow("10,000 characters of text")
        << std::optional<QString>(QString(10000, 'x') + " " + a) << none << a;
}

void DownloadLinksTest::firstSupportedLink()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(std::optional<QString>, excluding);
    QFETCH(QString, expected);
    QCOMPARE(text(::firstSupportedLink(input, excluding)), expected);
}

void DownloadLinksTest::resolvedLinkURL_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("any web link") << "https://example.com/page" << "https://example.com/page";
    QTest::newRow("supported link in text") << "watch https://youtu.be/AAAAAAAAAAA now" << "https://youtu.be/AAAAAAAAAAA";
    QTest::newRow("unsupported link in text") << "see https://example.com/page now" << "<none>";
    QTest::newRow("nothing") << "nothing" << "<none>";
}

void DownloadLinksTest::resolvedLinkURL()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(text(::resolvedLinkURL(input)), expected);
}

void DownloadLinksTest::canonicalLinkKey_data()
{
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<QString>("expected");
    const auto t = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
    QTest::newRow("none") << none << "<none>";
    QTest::newRow("not a link") << t("not a link") << "<none>";
    QTest::newRow("blank inside") << t("https://exa mple.com/") << "<none>";
    QTest::newRow("watch with extras") << t("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=10s&si=abc")
                                       << "youtube:dQw4w9WgXcQ";
    QTest::newRow("v of 10 characters") << t("https://www.youtube.com/watch?v=dQw4w9WgXc&si=x")
                                        << "https://www.youtube.com/watch?v=dQw4w9WgXc";
    QTest::newRow("bad v does not fall back to the path")
        << t("https://www.youtube.com/shorts/dQw4w9WgXcQ?v=bad") << "https://www.youtube.com/shorts/dQw4w9WgXcQ?v=bad";
    QTest::newRow("v without value uses the path") << t("https://www.youtube.com/shorts/dQw4w9WgXcQ?v")
                                                   << "youtube:dQw4w9WgXcQ";
    QTest::newRow("embed on a subdomain") << t("https://m.youtube.com/embed/dQw4w9WgXcQ") << "youtube:dQw4w9WgXcQ";
    QTest::newRow("other YouTube page") << t("https://www.youtube.com/channel/UCabcdefghij")
                                        << "https://www.youtube.com/channel/UCabcdefghij";
    QTest::newRow("tracking and fragment dropped, case kept")
        << t("https://Example.COM/Video?utm_source=x&id=5#frag") << "https://Example.COM/Video?id=5";
    QTest::newRow("only si: no query") << t("https://vimeo.com/123?si=abc") << "https://vimeo.com/123";
    QTest::newRow("fbclid and utm") << t("https://x.com/a/status/1?fbclid=z&utm_medium=y") << "https://x.com/a/status/1";
    QTest::newRow("upper-case UTM is kept") << t("https://x.com/a?UTM_x=1") << "https://x.com/a?UTM_x=1";
    QTest::newRow("encoding as written") << t("https://x.com/a%20b?q=%41") << "https://x.com/a%20b?q=%41";
    QTest::newRow("empty query") << t("https://x.com/a?") << "https://x.com/a";
}

void DownloadLinksTest::canonicalLinkKey()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(QString, expected);
    QCOMPARE(text(::canonicalLinkKey(input)), expected);
}

void DownloadLinksTest::sameVideoSameKey()
{
    const auto key = ::canonicalLinkKey(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL1"));
    QCOMPARE(text(key), QStringLiteral("youtube:dQw4w9WgXcQ"));
    QCOMPARE(::canonicalLinkKey(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?si=share")), key);
    QCOMPARE(::canonicalLinkKey(QStringLiteral("https://youtube.com/shorts/dQw4w9WgXcQ")), key);
    QCOMPARE(::canonicalLinkKey(QStringLiteral("https://www.youtube.com/live/dQw4w9WgXcQ?feature=share")), key);
}

QTEST_GUILESS_MAIN(DownloadLinksTest)
#include "tst_download_links.moc"
