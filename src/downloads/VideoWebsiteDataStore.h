#pragma once

#include <QList>
#include <QNetworkCookie>

#include <functional>
#include <optional>

// The in-app browser's website data, as the download model needs it: its cookies, and a way to forget
// everything it keeps. Both operations are asynchronous and must call `done` exactly once on the main
// thread, also when they fail: the model waits on them with its login state held.
class VideoWebsiteDataStore {
public:
    virtual ~VideoWebsiteDataStore() = default;
    // Every cookie the store holds, persistent ones included: a capture replaces the session jar, so a
    // partial list would lose sign-ins. None when the store could not be read, which leaves the jar alone.
    virtual void allCookies(std::function<void(const std::optional<QList<QNetworkCookie>> &)> done) = 0;
    // Removes every kind of website data (cookies, caches, storage) of every site.
    virtual void removeAllData(std::function<void()> done) = 0;
};
