import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account
import Tavrin.Main

// The "Account Login" sheet of the main window: the account panel and, apart from it, the ways to the
// video websites' own sign-ins. Its three buttons are always enabled. 720 × 610 points.
Item {
    id: sheet
    property VideoCloudAccount cloud
    property string lang: Texts.language
    property bool canRedownload: false
    signal redownload(var record)
    signal openSocial()
    signal openBrowserSettings()
    signal dismiss()

    implicitWidth: 720
    implicitHeight: 610
    LayoutMirroring.enabled: Texts.rightToLeft
    LayoutMirroring.childrenInherit: true
    Keys.onEscapePressed: dismiss()

    Item {
        id: header
        width: parent.width
        height: doneButton.implicitHeight + 32
        VideoLabel {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.localized("Account Login", sheet.lang)
            font.pixelSize: 15
            font.bold: true
            color: Theme.primaryLabel
        }
        VideoPlainButton {
            id: doneButton
            objectName: "loginSheetDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.localized("Done", sheet.lang)
            onClicked: sheet.dismiss()
        }
    }
    Rectangle {
        id: divider
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }
    Flickable {
        id: scroller
        objectName: "loginSheetScroller"
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentHeight: content.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Column {
            id: content
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 18

            VideoCloudAccountPanel {
                id: panel
                objectName: "loginSheetPanel"
                width: parent.width
                cloud: sheet.cloud
                lang: sheet.lang
                canRedownload: sheet.canRedownload
                onRedownload: record => sheet.redownload(record)
            }

            // A titled box about the video websites' own sign-ins.
            Column {
                width: parent.width
                spacing: 6
                VideoLabel {
                    text: Texts.localized("Video Website Sessions", sheet.lang)
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.primaryLabel
                }
                Rectangle {
                    width: parent.width
                    implicitHeight: sessions.implicitHeight + 20
                    radius: 10
                    color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.04)
                    border.width: 1
                    border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
                    Column {
                        id: sessions
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 12
                        VideoLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                            text: Texts.localized("YouTube and social-site logins stay separate from your Tavrin account.", sheet.lang)
                            font.pixelSize: 13
                            color: Theme.secondaryLabel
                        }
                        VideoControlFlow {
                            width: parent.width
                            spacing: 10
                            VideoPlainButton {
                                objectName: "loginSheetBuiltInBrowser"
                                text: Texts.localized("Built-in Browser", sheet.lang)
                                onClicked: sheet.openSocial()
                            }
                            VideoPlainButton {
                                objectName: "loginSheetBrowserSettings"
                                text: Texts.localized("Use Desktop Browser Login", sheet.lang)
                                onClicked: sheet.openBrowserSettings()
                            }
                        }
                    }
                }
            }
        }
    }
}
