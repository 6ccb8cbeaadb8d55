#pragma once

#include "VideoDownloaderModel.h"

#include <QObject>
#include <QWindow>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class MenuBarStatusController;
class SettingsStore;

// The application delegate: owns the one shared download model, decides at launch between the
// foreground and a hidden start in the tray, installs the tray icon, the login item refresh and the
// observers of window closing and system shutdown, and implements the two ways of ending: an ordinary
// quit (closing the main window) only hides the program to the tray; quitting completely, a shutdown
// or the end of the session cancels every download (killing its process group) and ends the program.
// Main thread. QML sees the application's instance as the singleton "AppDelegate".
class DownloaderAppDelegate final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppDelegate)
    QML_SINGLETON
    Q_PROPERTY(VideoDownloaderModel *downloader READ downloader CONSTANT)
    Q_PROPERTY(QWindow *mainWindow READ mainWindow WRITE setMainWindow NOTIFY mainWindowChanged)
    Q_PROPERTY(int windowRequest READ windowRequest NOTIFY windowRequestChanged)
    Q_PROPERTY(bool startsInBackground READ startsInBackground NOTIFY startsInBackgroundChanged)
    Q_PROPERTY(bool showsInMenuBar READ showsInMenuBar NOTIFY showsInMenuBarChanged)
    // Set while the main window asks whether to quit and cancel the running downloads (no tray).
    Q_PROPERTY(bool asksToQuit READ asksToQuit NOTIFY asksToQuitChanged)

public:
    static inline const QString ShowInMenuBarKey = QStringLiteral("video.showInMenuBar");
    static inline const QString IncomingUseMenuBarKey = QStringLiteral("video.incomingUseMenuBar");
    static inline const QString IncomingDownloadImmediatelyKey = QStringLiteral("video.incomingDownloadImmediately");
    static inline const QString BackgroundArgument = QStringLiteral("--background");

    // Why the program is asked to end. The Linux sources: Signal for SIGTERM, SIGINT and SIGHUP; LogOut
    // for the session manager's end of session; ShutDown for logind's PrepareForShutdown.
    enum class QuitReason { None, Other, Restart, LogOut, ShutDown, Signal };
    Q_ENUM(QuitReason)

    // `store` null: the application's store. (Not default-constructible, so that QML takes the
    // application's instance through create() instead of making one of its own.)
    explicit DownloaderAppDelegate(SettingsStore *store, QObject *parent = nullptr);
    ~DownloaderAppDelegate() override;

    // The application's delegate while it exists.
    static DownloaderAppDelegate *current();
    static DownloaderAppDelegate *create(QQmlEngine *, QJSEngine *);

    // Launch: the hidden start is decided from the arguments; then the tray icon, observers, hooks,
    // login item, engine warm-up and account restore. `engine` builds the tray popover (none in tests).
    void applicationWillFinishLaunching(const QStringList &arguments);
    void applicationDidFinishLaunching(QQmlEngine *engine = nullptr);

    Q_INVOKABLE void showMainWindow();
    // Hides every window but the popover, keeping the program and its downloads running in the tray.
    // Without a tray there is no way back from hiding: then it quits completely, unless this is a
    // hidden start (whose window a second start of the program brings back).
    Q_INVOKABLE void moveToBackground();
    // Cancels every download, then ends the program.
    Q_INVOKABLE void quitCompletely();
    void trimMemoryCaches();

    // The quit decision: true (end now) when quitting completely, after a shutdown was announced, or for
    // a restart, log-out, shutdown or signal; otherwise the program moves to the tray and stays.
    bool shouldTerminate(QuitReason reason);
    // Asks the program to end for that reason: ends it (downloads cancelled first) or hides it.
    void requestTermination(QuitReason reason);
    // The will-power-off notice: from now on every quit request ends the program.
    void powerOff();
    // Whether the shared model or any of its workers has a download running.
    bool anythingDownloads() const;
    // Whether an update may be installed now: not while anything downloads.
    bool canInstallNow() const { return !anythingDownloads(); }
    bool asksToQuit() const { return m_asksToQuit; }
    // The answer to the quit question: Quit quits completely, Cancel keeps everything running.
    Q_INVOKABLE void answerQuitQuestion(bool quit);

    // Links opened with the program (arguments, or handed over by a second start).
    Q_INVOKABLE void handleOpenURL(const QString &link);
    void receiveBrowserVideoLink(const QString &link);
    // A link sent from the in-app browser window.
    Q_INVOKABLE void receiveIncomingVideo(const QUrl &link);

    VideoDownloaderModel *downloader() const { return m_downloader.get(); }
    MenuBarStatusController *statusController() const { return m_statusController.get(); }
    QWindow *mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWindow *window);
    int windowRequest() const { return m_windowRequest; }
    bool startsInBackground() const { return m_startsInBackground; }
    bool quittingCompletely() const { return m_quittingCompletely; }
    bool shutdown() const { return m_shutdown; }
    bool showsInMenuBar() const;
    SettingsStore &defaults() const;

    // Set by the application when the main window appears: opens the main window scene.
    std::function<void()> openMainWindow;
    // Ends the event loop; replaceable for tests.
    std::function<void()> terminate;
    // Whether the desktop shows tray icons; replaceable for tests (applied to the status controller).
    std::function<bool()> trayAvailable;

signals:
    void mainWindowChanged();
    void windowRequestChanged();
    void startsInBackgroundChanged();
    void showsInMenuBarChanged();
    void asksToQuitChanged();

private slots:
    void prepareForShutdown(bool starting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setStartsInBackground(bool on);
    void presentLink(const QString &link);
    void endNow();

    SettingsStore *m_store;
    std::unique_ptr<VideoDownloaderModel> m_downloader;
    std::unique_ptr<MenuBarStatusController> m_statusController;
    QPointer<QWindow> m_mainWindow;
    int m_windowRequest = 0;
    bool m_startsInBackground = false;
    bool m_quittingCompletely = false;
    bool m_shutdown = false;
    bool m_asksToQuit = false;
    bool m_observingWindows = false;
};
