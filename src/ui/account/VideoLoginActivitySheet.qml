import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account
import Tavrin.Main

// "Login Devices & Activity": every sign-in of the account as the service lists it, with sign-out of
// one other device or all others. A modal sheet of 520 × 360; made fresh for each presentation, it
// loads the list when it opens and drops any answer that comes after it closed.
Popup {
    id: sheet
    property VideoCloudAccount cloud
    property string lang: Texts.language

    objectName: "loginActivitySheet"
    modal: true
    anchors.centerIn: parent
    width: 520
    height: 360
    padding: 20
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: 12
        color: Theme.raisedBackground
        border.width: 1
        border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }

    VideoLoginActivityState {
        id: activity
        cloud: sheet.cloud
        language: sheet.lang
    }
    onOpened: {
        activity.active = true
        activity.reload(false, "")
    }
    onClosed: activity.active = false

    contentItem: Column {
        spacing: 12
        LayoutMirroring.enabled: Texts.rightToLeft
        LayoutMirroring.childrenInherit: true

        Item {
            width: parent.width
            height: Math.max(refresh.implicitHeight, title.implicitHeight)
            VideoLabel {
                id: title
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.localized("Login Devices & Activity", sheet.lang)
                font.pixelSize: 15
                font.bold: true
                color: Theme.primaryLabel
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                VideoPlainButton {
                    id: refresh
                    objectName: "devicesRefresh"
                    text: Texts.localized("Refresh", sheet.lang)
                    enabled: !activity.loading
                    onClicked: activity.reload(false, "")
                }
                VideoPlainButton {
                    objectName: "devicesDone"
                    text: Texts.localized("Done", sheet.lang)
                    onClicked: sheet.close()
                }
            }
        }
        BusyIndicator {
            objectName: "devicesProgress"
            visible: activity.loading
            running: visible
            width: 22
            height: 22
        }
        VideoLabel {
            objectName: "devicesMessage"
            visible: activity.message !== ""
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: activity.message
            color: Theme.secondaryLabel
        }
        ListView {
            id: list
            objectName: "devicesList"
            width: parent.width
            height: parent.height - y - signOutAll.height - parent.spacing
            clip: true
            spacing: 8
            model: activity.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: Column {
                id: row
                required property var modelData
                objectName: "deviceRow_" + modelData.id
                width: list.width
                topPadding: 4
                bottomPadding: 4
                spacing: 4
                Row {
                    anchors.left: parent.left
                    spacing: 8
                    VideoLabel {
                        objectName: "deviceTitle"
                        width: Math.min(implicitWidth, list.width - (here.visible ? here.width + 8 : 0))
                        elide: Text.ElideRight
                        text: row.modelData.title
                        font.pixelSize: 14
                        font.bold: true
                        color: Theme.primaryLabel
                    }
                    VideoLabel {
                        id: here
                        objectName: "deviceCurrent"
                        visible: row.modelData.current
                        text: "✓ " + Texts.localized("This Computer", sheet.lang)
                        font.pixelSize: 12
                        color: "#34c759"
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    width: method.implicitWidth + 16
                    height: method.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(Theme.secondaryLabel.r, Theme.secondaryLabel.g, Theme.secondaryLabel.b, 0.12)
                    VideoLabel {
                        id: method
                        anchors.centerIn: parent
                        text: Texts.localized(row.modelData.method, sheet.lang)
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.primaryLabel
                    }
                }
                Repeater {
                    model: [row.modelData.detail, row.modelData.date]
                    delegate: VideoLabel {
                        required property string modelData
                        width: list.width
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        text: modelData
                        font.pixelSize: 12
                        color: Theme.secondaryLabel
                    }
                }
                VideoLabel {
                    objectName: "deviceStatus"
                    width: list.width
                    horizontalAlignment: Text.AlignLeft
                    text: Texts.localized(row.modelData.status, sheet.lang)
                    font.pixelSize: 11
                    color: Theme.secondaryLabel
                }
                VideoPlainButton {
                    objectName: "deviceSignOut_" + row.modelData.id
                    anchors.left: parent.left
                    visible: row.modelData.canSignOut
                    destructive: true
                    text: Texts.localized("Sign Out Device", sheet.lang)
                    enabled: !activity.loading
                    onClicked: activity.reload(false, row.modelData.id)
                }
            }
        }
        VideoPlainButton {
            id: signOutAll
            objectName: "devicesSignOutAll"
            destructive: true
            text: Texts.localized("Sign Out All Other Devices", sheet.lang)
            enabled: !activity.loading && activity.canSignOutOthers
            onClicked: activity.reload(true, "")
        }
    }
}
