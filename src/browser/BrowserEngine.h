#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The web engine's side of the in-app browser. It lives in a library of its own that is loaded the first
// time the browser needs a profile: the engine's libraries cost about 17 MB of memory just by being
// mapped, and a program that never opens the browser should not pay for them. Everything here runs on
// the main thread.
class BrowserEngine {
public:
    struct ProfileSettings {
        QString storageName;
        QString storagePath;
        QString cachePath;
        QString userAgent;
    };
    using CookieHandler = std::function<void(const QNetworkCookie &)>;

    virtual ~BrowserEngine() = default;

    // A named profile kept on disk with a disk cache, whose cookies the engine keeps in memory only,
    // owned by `parent`. It is what a WebEngineView's `profile` takes.
    virtual QObject *makeProfile(const ProfileSettings &settings, QObject *parent) = 0;
    virtual void setCookie(QObject *profile, const QNetworkCookie &cookie, const QUrl &origin) = 0;
    // Each change of the profile's cookies reaches `added` or `removed`, until `context` goes or
    // unwatchCookies.
    virtual void watchCookies(QObject *profile, QObject *context, CookieHandler added, CookieHandler removed) = 0;
    virtual void unwatchCookies(QObject *profile, QObject *context) = 0;
    virtual void deleteAllCookies(QObject *profile) = 0;
    virtual void clearHttpCache(QObject *profile) = 0;

    // The engine, its library loaded by the first call; null (with a warning) when it cannot be loaded.
    static BrowserEngine *shared();
    // The library's file: beside an installed program, else where the build put it.
    static QStringList libraryCandidates();
    // Before the application object is made: how the windows are drawn (Qt Quick's software renderer,
    // unless the environment names another scene graph) and, on a graphics interface the engine draws
    // with, windows whose contexts it can share. Every program that may show a web page calls it first,
    // instead of linking the engine to set itself up.
    static void prepareApplication();
    // What the engine needs before a view that shows web pages is made, once the application object
    // exists: the context it shares its pages through. While the windows are drawn in software none was
    // made at start (making it loads the OpenGL driver), so it is made here, on the browser's first use.
    static void prepareForPages();
};

// The one function the engine's library exports.
extern "C" {
using BrowserEngineEntry = BrowserEngine *(*)();
}
#define TAVRIN_BROWSER_ENGINE_ENTRY "tavrinBrowserEngine"
