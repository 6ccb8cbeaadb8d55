#include "TavrinVideoDownloaderApp.h"

#include "AppPaths.h"
#include "BrowserEngine.h"
#include "BrowserProfile.h"
#include "BuildInfo.h"
#include "FaviconLoader.h"
#include "DesktopAppearance.h"
#include "DownloaderAppDelegate.h"
#include "DownloaderCommands.h"
#include "QuitSignalWatcher.h"
#include "RunningWork.h"
#include "SettingsStore.h"
#include "TextLookup.h"
#include "VideoBrowserRouter.h"
#include "VideoCloudAccount.h"
#include "VideoPreviewFallbacks.h"
#include "VideoPreviewFrameProvider.h"
#include "VideoTextLookup.h"
#include "VideoTheme.h"
#include "VideoThumbnailLoader.h"

#include <QApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>

#include <chrono>

namespace {

QPointer<TavrinVideoDownloaderApp> s_instance;
QPointer<QNetworkAccessManager> s_network;

QStringList commandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return TavrinVideoDownloaderApp::programArguments(arguments);
}

// A later start may find the running instance still starting: it retries for a few seconds.
bool handOffWithRetries(const std::optional<SingleInstance::Request> &request)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (SingleInstance::handOff(request))
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

int TavrinVideoDownloaderApp::main(int argc, char **argv, const std::function<void(TavrinVideoDownloaderApp &)> &launched)
{
    const std::optional<SingleInstance::Request> request = SingleInstance::requestFromArguments(commandLine(argc, argv));
    if (SingleInstance::handOff(request))
        return 0;

    // The browser engine, loaded when the browser first opens, shares its graphics context with the
    // windows: that sharing must be asked for before the application object is made.
    BrowserEngine::prepareApplication();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrin-video-downloader"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin Video Downloader"));
    QApplication::setApplicationVersion(BuildInfo::version());
    QApplication::setDesktopFileName(QStringLiteral("Tavrin.VideoDownloader"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tavrin-video-downloader.svg")));
    // Closing the last window only hides the program to the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    SingleInstanceServer server;
    QString error;
    if (!server.listen(&error)) {
        if (error.isEmpty()) {
            if (handOffWithRetries(request))
                return 0;
            qWarning("Another instance holds the instance lock but does not answer; starting anyway.");
        } else {
            qWarning().noquote() << "Links from later starts cannot reach this instance:" << error;
        }
    }

    SettingsStore store(AppPaths::settingsFilePath());
    SettingsStore::setInstance(&store);
    int status = 0;
    {
        TavrinVideoDownloaderApp app(commandLine(argc, argv));
        QObject::connect(&server, &SingleInstanceServer::requested, &app, &TavrinVideoDownloaderApp::handleRequest);
        QuitSignalWatcher quitSignals;
        QObject::connect(&quitSignals, &QuitSignalWatcher::received, &app, [&app](int) {
            app.delegate()->requestTermination(DownloaderAppDelegate::QuitReason::Signal);
        });
        app.launch();
        if (launched)
            launched(app);
        status = QApplication::exec();
        // The event loop also ends when the session manager ends the session: no download outlives it.
        app.delegate()->requestTermination(DownloaderAppDelegate::QuitReason::LogOut);
        // However the program ends, each run, probe and warm-up is cancelled and its clean-up waited
        // for before the application object goes.
        if (!RunningWork::shared().cancelAllAndWait(std::chrono::seconds(5)))
            qWarning("Some downloads were still cleaning up after 5 seconds.");
        // What the runs reported on their way out (a file saved just before the end, its run's result)
        // is still waiting in the event queue: handle it, so no saved file loses its history row.
        QCoreApplication::sendPostedEvents();
    }
    store.flush();
    SettingsStore::setInstance(nullptr);
    return status;
}

QStringList TavrinVideoDownloaderApp::programArguments(const QStringList &arguments)
{
    // Everything from "--webEngineArgs" on is the browser engine's (it reads them itself): no link.
    const qsizetype engine = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    return engine < 0 ? arguments : arguments.first(engine);
}

TavrinVideoDownloaderApp::TavrinVideoDownloaderApp(QStringList arguments, QObject *parent)
    : QObject(parent), m_arguments(std::move(arguments))
{
    s_instance = this;
    SettingsStore &store = *SettingsStore::instance();
    m_delegate = std::make_unique<DownloaderAppDelegate>(&store);
    m_commands = std::make_unique<DownloaderCommands>();
    registerLanguageDefaults(store);
    configureURLCache();

    m_desktop = std::make_unique<DesktopAppearance>();
    m_theme = std::make_unique<VideoTheme>(&store, m_desktop.get());
    VideoTheme::setInstance(m_theme.get());
    m_texts = std::make_unique<VideoTextLookup>(&store);
    VideoTextLookup::setInstance(m_texts.get());
    VideoThumbnailLoader::shared()->setNetworkAccessManager(sharedNetwork());
    FaviconLoader::setSharedNetwork(sharedNetwork());
    setPreviewNetwork(sharedNetwork());

    m_engine = std::make_unique<QQmlApplicationEngine>();
    VideoPreviewFrameProvider::install(*m_engine);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    connect(m_delegate.get(), &DownloaderAppDelegate::windowRequestChanged, this, [this] { openWindow(MainScene); });
    // The browser's cookie record answers the model's session saves; it starts no browser engine.
    m_delegate->downloader()->setWebsiteDataStore(BrowserProfile::shared()->dataStore());
    VideoBrowserRouter::shared()->setWindowOpener([self = QPointer(this)] {
        if (self)
            self->openWindow(BrowserScene);
    });
}

TavrinVideoDownloaderApp::~TavrinVideoDownloaderApp()
{
    delete m_settingsWindow;
    delete m_browserWindow;
    delete m_mainWindow;
    m_commands.reset();
    m_delegate.reset();
    m_engine.reset();
    VideoTextLookup::setInstance(nullptr);
    VideoTheme::setInstance(nullptr);
}

TavrinVideoDownloaderApp *TavrinVideoDownloaderApp::instance()
{
    return s_instance;
}

TavrinVideoDownloaderApp *TavrinVideoDownloaderApp::create(QQmlEngine *, QJSEngine *)
{
    if (s_instance)
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

QNetworkAccessManager *TavrinVideoDownloaderApp::sharedNetwork()
{
    if (!s_network)
        s_network = new QNetworkAccessManager(QCoreApplication::instance());
    return s_network;
}

QNetworkDiskCache *TavrinVideoDownloaderApp::urlCache()
{
    return s_network ? qobject_cast<QNetworkDiskCache *>(s_network->cache()) : nullptr;
}

void TavrinVideoDownloaderApp::configureURLCache()
{
    if (urlCache())
        return;
    auto *cache = new QNetworkDiskCache;
    cache->setCacheDirectory(AppPaths::cachesDirectory() + QStringLiteral("/HTTP"));
    cache->setMaximumCacheSize(URLCacheDiskBytes);
    sharedNetwork()->setCache(cache); // the manager owns it
}

void TavrinVideoDownloaderApp::launch()
{
    m_delegate->applicationWillFinishLaunching(m_arguments);
    m_delegate->applicationDidFinishLaunching(m_engine.get());
    openWindow(MainScene);
    if (const auto request = SingleInstance::requestFromArguments(m_arguments);
        request && request->kind == SingleInstance::Request::Kind::Open)
        m_delegate->handleOpenURL(request->link);
}

void TavrinVideoDownloaderApp::handleRequest(const SingleInstance::Request &request)
{
    if (request.kind == SingleInstance::Request::Kind::Open)
        m_delegate->handleOpenURL(request.link);
    else
        m_delegate->showMainWindow(); // a start without a link is the desktop's "open the program again"
}

QQuickWindow *TavrinVideoDownloaderApp::createWindow(const QString &qml)
{
    QQmlComponent component(m_engine.get(), QUrl(qml));
    QObject *object = component.create();
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qCritical().noquote() << "Could not build" << qml << component.errorString();
        delete object;
    }
    return window;
}

void TavrinVideoDownloaderApp::openWindow(const QString &identifier)
{
    if (identifier == BrowserScene) {
        if (!m_browserWindow) {
            BrowserEngine::prepareForPages();
            m_browserWindow = createWindow(QStringLiteral("qrc:/Tavrin/App/BrowserWindow.qml"));
        }
        if (m_browserWindow) {
            m_browserWindow->show();
            m_browserWindow->raise();
            m_browserWindow->requestActivate();
        }
        return;
    }
    if (identifier != MainScene)
        return;
    if (m_mainWindow) {
        m_mainWindow->show();
        m_mainWindow->raise();
        m_mainWindow->requestActivate();
        return;
    }
    m_mainWindow = createWindow(QStringLiteral("qrc:/Tavrin/App/MainWindow.qml"));
    if (!m_mainWindow)
        return;
    connect(m_mainWindow, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(mainWindowClosing()));
    connect(m_mainWindow, &QWindow::visibleChanged, this, &TavrinVideoDownloaderApp::syncSettingsWindow);
    mainWindowAppeared();
}

// The main window's appearance action and start-up task. A hidden start never puts the window on
// screen: the delegate keeps it out of sight in the tray until it is asked for.
void TavrinVideoDownloaderApp::mainWindowAppeared()
{
    QPointer<TavrinVideoDownloaderApp> self(this);
    m_delegate->openMainWindow = [self] {
        if (self)
            self->openWindow(MainScene);
    };
    if (m_delegate->startsInBackground())
        m_delegate->moveToBackground();
    else {
        m_mainWindow->show();
        m_mainWindow->requestActivate();
    }
    m_delegate->downloader()->startEngineWarmUp();
    m_delegate->downloader()->cloud()->start(true);
}

// A closed main window is gone: opening it again builds its content (and the splash) anew. A close that
// the window refused leaves it as it is.
void TavrinVideoDownloaderApp::mainWindowClosing()
{
    QMetaObject::invokeMethod(this, [window = m_mainWindow] {
        if (window && !window->isVisible())
            window->deleteLater();
    }, Qt::QueuedConnection);
}

void TavrinVideoDownloaderApp::openSettings(const QString &section)
{
    setSettingsSection(section);
    setShowingSettings(true);
}

// The sheet belongs to the main window: opening it shows that window first (a sheet over a hidden
// window would show nothing now and pop up unasked later).
void TavrinVideoDownloaderApp::setShowingSettings(bool on)
{
    if (m_showingSettings == on)
        return;
    m_showingSettings = on;
    emit showingSettingsChanged();
    if (on && (!m_mainWindow || !m_mainWindow->isVisible()))
        m_delegate->showMainWindow();
    syncSettingsWindow();
}

// The sheet's window is shown while the flag is set and the main window is shown: it hides with the main
// window (to the tray) and comes back with it, over whichever main window is current.
void TavrinVideoDownloaderApp::syncSettingsWindow()
{
    const bool wanted = m_showingSettings && m_mainWindow && m_mainWindow->isVisible();
    if (!wanted) {
        if (m_settingsWindow && m_settingsWindow->isVisible())
            m_settingsWindow->hide();
        return;
    }
    if (!m_settingsWindow)
        m_settingsWindow = createWindow(QStringLiteral("qrc:/Tavrin/App/DownloaderSettingsWindow.qml"));
    if (!m_settingsWindow)
        return;
    m_settingsWindow->setTransientParent(m_mainWindow);
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->requestActivate();
}

void TavrinVideoDownloaderApp::setSettingsSection(const QString &section)
{
    if (m_settingsSection == section)
        return;
    m_settingsSection = section;
    emit settingsSectionChanged();
}
