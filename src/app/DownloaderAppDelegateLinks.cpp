// Links handed to the program: deep links of its own scheme (from other programs, through the desktop
// entry) and video links sent from the in-app browser window.
#include "DownloaderAppDelegate.h"

#include "DownloaderDeepLink.h"
#include "MenuBarStatusController.h"
#include "SettingsStore.h"
#include "VideoCloudAccount.h"

#include <QTimer>

void DownloaderAppDelegate::handleOpenURL(const QString &link)
{
    if (DownloaderDeepLink::isBrowserVideoLink(link)) {
        receiveBrowserVideoLink(link);
        return;
    }
    // Every other link goes to the account, as received (a QUrl would fold the case of scheme and host),
    // and the account accepts only its own sign-in callback. The accepted one brings the window forward,
    // where the sign-in was started.
    std::weak_ptr<VideoCloudAccount> account = m_downloader->cloud();
    QTimer::singleShot(0, this, [this, account, link] {
        if (const auto cloud = account.lock(); cloud && cloud->handleCallback(link))
            showMainWindow();
    });
}

void DownloaderAppDelegate::receiveBrowserVideoLink(const QString &link)
{
    const std::optional<QString> target = DownloaderDeepLink::browserVideoTarget(link);
    if (!target)
        return;
    showMainWindow();
    presentLink(*target);
}

// Puts the link into the link field; the field's own change hook starts its preview. The same link
// again loads the preview again.
void DownloaderAppDelegate::presentLink(const QString &link)
{
    if (m_downloader->url() == link)
        m_downloader->loadPreview(false, false);
    else
        m_downloader->setUrl(link);
}

void DownloaderAppDelegate::receiveIncomingVideo(const QUrl &link)
{
    const QString text = link.toString(QUrl::FullyEncoded);
    const bool useMenuBar = m_store->boolValue(IncomingUseMenuBarKey) && showsInMenuBar() && m_statusController;
    if (m_store->boolValue(IncomingDownloadImmediatelyKey)) {
        if (const std::optional<QString> error = m_downloader->enqueue(text)) {
            showMainWindow();
            m_downloader->presentIssue(QStringLiteral("Download Unavailable"), *error);
            return;
        }
        if (useMenuBar && m_statusController->showPopoverIfHidden())
            return;
        showMainWindow();
        return;
    }
    if (useMenuBar && m_statusController->reopenPopover(link))
        return;
    presentLink(text);
    showMainWindow();
}
