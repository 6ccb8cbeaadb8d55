import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Main
import Tavrin.Account
import Tavrin.Browser
import Tavrin.App

// The main window (scene "downloader-main"): the start-up root around the main download view, on the
// theme's animated backdrop. Built anew after it was closed; hidden, not destroyed, in the tray.
ApplicationWindow {
    id: window
    objectName: "downloader-main"
    title: "Tavrin Video Downloader"
    width: 860
    height: 690
    minimumWidth: 740
    minimumHeight: 670
    color: Theme.baseBackground

    TavrinThemeModifier {
        anchors.fill: parent

        VideoAmbientBackground {
            anchors.fill: parent
            animates: true
        }
        VideoStartupRoot {
            id: startupRoot
            objectName: "startupRoot"
            anchors.fill: parent
            downloader: AppDelegate.downloader
            content: Component {
                VideoDownloaderView {
                    id: mainView
                    downloader: AppDelegate.downloader
                    onOpenSettings: () => Commands.openSettingsSection("General")
                    onOpenAccountSettings: () => Commands.openSettingsSection("Downloads")
                    onAddTools: () => Commands.openSettingsSection("Add Tools")
                    accountButton: Component {
                        VideoCloudAccountButton {
                            cloud: AppDelegate.downloader.cloudAccount
                            onAccountAction: mainView.activeSheet = "account"
                        }
                    }
                    appMenuButton: Component { DownloaderAppMenuButton {} }
                }
            }
            onboarding: Component {
                VideoOnboardingView {
                    downloader: AppDelegate.downloader
                    onFinished: startupRoot.complete()
                }
            }
        }
        DownloaderShortcuts {}
        DownloaderWindowObserver {
            onReceived: (observed) => AppDelegate.mainWindow = observed
        }

        // Without a tray, closing the window while anything downloads asks before quitting.
        VideoDialog {
            id: quitQuestion
            objectName: "quitQuestion"
            width: Math.min(window.width - 80, 420)
            visible: AppDelegate.asksToQuit
            closePolicy: Popup.CloseOnEscape
            onClosed: if (AppDelegate.asksToQuit) AppDelegate.answerQuitQuestion(false)
            VideoLabel {
                width: quitQuestion.availableWidth
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                text: Texts.localized("Downloads are running. Quit and cancel them?", Texts.language)
                color: Theme.primaryLabel
            }
            footer: DialogButtonBox {
                alignment: Qt.AlignRight
                VideoPlainButton {
                    objectName: "quitQuestionCancel"
                    text: Texts.localized("Cancel", Texts.language)
                    onClicked: AppDelegate.answerQuitQuestion(false)
                }
                VideoPlainButton {
                    objectName: "quitQuestionQuit"
                    destructive: true
                    text: Texts.localized("Quit", Texts.language)
                    onClicked: AppDelegate.answerQuitQuestion(true)
                }
            }
        }
    }
}
