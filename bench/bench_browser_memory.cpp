// Memory of the program with its browser-engine processes, at three moments of one run:
//   tray    started hidden in the tray, before the browser window was ever opened
//   open    the browser window open on a loopback page (a custom website of the catalogue)
//   closed  some seconds after that window was closed
// Each moment is measured after a settling time as the proportional set size (PSS: shared pages split
// between the processes that map them) and the resident size of the program's process and of every
// process below it (the engine's zygote, GPU and renderer processes), read from /proc. The closing line
// gives closed / tray.
// The application object runs in this process, as the program builds it (prepared for QtWebEngine before
// the application, the engine's library loaded with the first page, the shared router and profile);
// HOME and the XDG folders point at a temporary folder.
// Usage: bench_browser_memory [settle seconds, 5]
#include "BrowserEngine.h"
#include "BrowserProfile.h"
#include "DownloaderAppDelegate.h"
#include "SettingsStore.h"
#include "TavrinVideoDownloaderApp.h"
#include "VideoBrowserRouter.h"
#include "VideoStartupSplash.h"
#include "VideoWebsite.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tavrin_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_MainPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_BrowserPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_AppPlugin)

namespace {

const QString SiteID = QStringLiteral("custom-CCCCCCCC-0000-0000-0000-000000000001");

struct Usage {
    int processes = 0;
    qint64 pssKiB = 0;
    qint64 rssKiB = 0;
};

// The "Pss:" and "Rss:" lines of /proc/<pid>/smaps_rollup, in KiB.
void addRollup(pid_t pid, Usage &usage)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return;
    ++usage.processes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "Pss:")
            usage.pssKiB += fields[1].toLongLong();
        else if (fields.size() >= 2 && fields[0] == "Rss:")
            usage.rssKiB += fields[1].toLongLong();
    }
}

// The parent of each process, from /proc/<pid>/stat (the field after the parenthesised name).
pid_t parentOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields[1].toInt()) : -1;
}

// This process and all its descendants.
Usage measureTree()
{
    QList<pid_t> tree{::getpid()};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    QHash<pid_t, pid_t> parents;
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number)
            parents.insert(pid, parentOf(pid));
    }
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto it = parents.begin(); it != parents.end(); ++it)
            if (it.value() == tree[i] && !tree.contains(it.key()))
                tree.append(it.key());
    Usage usage;
    for (pid_t pid : tree)
        addRollup(pid, usage);
    return usage;
}

void wait(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void report(const char *moment, const Usage &usage)
{
    std::printf("%-8s processes %2d  PSS %8.1f MiB  RSS %8.1f MiB\n", moment, usage.processes,
                double(usage.pssKiB) / 1024, double(usage.rssKiB) / 1024);
    std::fflush(stdout);
}

// A page of some weight: text, a styled list and a small script, as a site's start page might be.
QByteArray pageBody()
{
    QByteArray items;
    for (int i = 0; i < 200; ++i)
        items += "<li class=v><a href=\"/watch?v=" + QByteArray::number(i) + "\">Video " + QByteArray::number(i)
                 + "</a> <span>12:34</span></li>";
    return "<!doctype html><html><head><meta charset=utf-8><title>Clips</title><style>"
           "body{font-family:sans-serif;margin:0}li.v{padding:8px;border-bottom:1px solid #ddd}</style></head>"
           "<body><h1>Clips</h1><ul>"
           + items + "</ul><script>document.title = 'Clips ' + document.querySelectorAll('li').length</script></body></html>";
}

} // namespace

int main(int argc, char **argv)
{
    const int settleMs = (argc > 1 ? QByteArray(argv[1]).toInt() : 5) * 1000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + "/" + name).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    QDir().mkpath(home.path() + "/runtime");
    qputenv("TAVRIN_YT_DLP", "");

    BrowserEngine::prepareApplication();
    QApplication application(argc, argv);
    BrowserEngine::prepareForPages();
    QApplication::setQuitOnLastWindowClosed(false);

    // The page's server: one page for every request, on this thread.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    const QByteArray body = pageBody();
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());

    SettingsStore store(home.path() + "/XDG_CONFIG_HOME/settings.json");
    store.setValue(VideoStartupSplash::CompletedKey, true);
    store.setValue(VideoWebsite::CustomSitesKey,
                   QStringLiteral("[{\"id\":\"%1\",\"title\":\"Clips\",\"address\":\"%2\",\"icon\":\"globe\",\"tintName\":\"accent\"}]")
                       .arg(SiteID, address));
    SettingsStore::setInstance(&store);
    int status = 0;
    {
        TavrinVideoDownloaderApp app(QStringList{QStringLiteral("--background")});
        app.delegate()->terminate = [] {};
        app.delegate()->trayAvailable = [] { return true; };
        app.launch();
        wait(settleMs);
        const Usage tray = measureTree();
        report("tray", tray);

        VideoBrowserRouter::shared()->openSite(SiteID);
        QQuickWindow *browser = app.browserWindow();
        QObject *page = nullptr;
        QDeadlineTimer loaded(30'000);
        while (!loaded.hasExpired()) {
            QObject *loader = browser ? browser->findChild<QObject *>(QStringLiteral("browserPageLoader")) : nullptr;
            QObject *siteView = loader ? loader->property("item").value<QObject *>() : nullptr;
            page = siteView ? siteView->property("page").value<QObject *>() : nullptr;
            const QObject *view = page ? page->property("webView").value<QObject *>() : nullptr;
            if (view && page->property("currentURL").toUrl() == QUrl(address) && !page->property("loading").toBool()
                && view->property("loadProgress").toInt() == 100)
                break;
            wait(50);
        }
        if (loaded.hasExpired()) {
            std::fprintf(stderr, "the page did not load\n");
            status = 1;
        } else {
            wait(settleMs);
            report("open", measureTree());
            browser->close();
            wait(settleMs);
            const Usage closed = measureTree();
            report("closed", closed);
            std::printf("closed / tray: PSS %.2f, RSS %.2f\n", double(closed.pssKiB) / double(tray.pssKiB),
                        double(closed.rssKiB) / double(tray.rssKiB));
        }
    }
    delete BrowserProfile::shared();
    SettingsStore::setInstance(nullptr);
    return status;
}
