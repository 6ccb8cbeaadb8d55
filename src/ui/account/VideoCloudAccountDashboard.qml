import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account
import Tavrin.Main

// What the account panel shows while signed in: who, the totals, the account actions, the queue still
// waiting, and the newest ten synced records.
Column {
    id: dashboard
    required property Item panel
    readonly property VideoCloudAccount cloud: panel.cloud
    readonly property string lang: panel.lang
    readonly property var user: panel.user
    readonly property var partition: cloud ? cloud.partition : ({pendingCount: 0, lastSync: ""})
    readonly property bool syncing: panel.syncing
    spacing: 14

    Item {
        width: parent.width
        implicitHeight: Math.max(who.implicitHeight, badge.height)
        Column {
            id: who
            width: parent.width - badge.width - 12
            spacing: 4
            VideoLabel {
                objectName: "dashboardName"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: dashboard.user ? dashboard.user.name : ""
                elide: Text.ElideRight
                font.pixelSize: 15
                font.bold: true
                color: Theme.primaryLabel
            }
            TextEdit {
                objectName: "dashboardEmail"
                width: parent.width
                horizontalAlignment: TextEdit.AlignLeft
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                text: dashboard.user ? dashboard.user.email : ""
                font.pixelSize: 13
                color: Theme.secondaryLabel
                clip: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Rectangle {
            id: badge
            anchors.right: parent.right
            width: badgeText.implicitWidth + 20
            height: badgeText.implicitHeight + 10
            radius: height / 2
            color: Qt.rgba(0.19, 0.69, 0.78, 0.15)
            VideoLabel {
                id: badgeText
                anchors.centerIn: parent
                text: Texts.localized("Free Plan", dashboard.lang)
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.primaryLabel
            }
        }
    }

    Grid {
        objectName: "dashboardStatistics"
        anchors.left: parent.left
        columns: 2
        columnSpacing: 20
        rowSpacing: 10
        VideoLabel { text: Texts.localized("Total Videos Downloaded", dashboard.lang); font.pixelSize: 13; color: Theme.primaryLabel }
        VideoLabel {
            objectName: "dashboardTotalVideos"
            text: dashboard.cloud ? String(dashboard.cloud.totalVideoCount) : "0"
            font.pixelSize: 13
            color: Theme.primaryLabel
        }
        VideoLabel { text: Texts.localized("Total Data Downloaded", dashboard.lang); font.pixelSize: 13; color: Theme.primaryLabel }
        VideoLabel {
            objectName: "dashboardTotalBytes"
            text: CloudTexts.formatBytes(dashboard.cloud ? dashboard.cloud.totalByteCount : 0)
            font.pixelSize: 13
            color: Theme.primaryLabel
        }
        VideoLabel { text: Texts.localized("Last Sync Time", dashboard.lang); font.pixelSize: 13; color: Theme.primaryLabel }
        VideoLabel {
            objectName: "dashboardLastSync"
            text: CloudTexts.formatDate(dashboard.partition.lastSync, dashboard.lang,
                                        Texts.localized("Not synced yet", dashboard.lang))
            font.pixelSize: 13
            color: Theme.primaryLabel
        }
    }

    VideoControlFlow {
        width: parent.width
        spacing: 10
        VideoPlainButton {
            objectName: "dashboardSyncNow"
            text: Texts.localized("Sync Now", dashboard.lang)
            enabled: !dashboard.syncing
            onClicked: dashboard.cloud.scheduleSync()
        }
        BusyIndicator {
            objectName: "dashboardSyncProgress"
            visible: dashboard.syncing
            running: visible
            width: 22
            height: 22
        }
        VideoPlainButton {
            objectName: "dashboardSecurity"
            text: Texts.localized("Profile & Two-Step Verification", dashboard.lang)
            onClicked: dashboard.panel.showsSecurity = true
        }
        VideoPlainButton {
            objectName: "dashboardDevices"
            text: Texts.localized("Login Devices & Activity", dashboard.lang)
            onClicked: dashboard.panel.showsDevices = true
        }
        VideoPlainButton {
            objectName: "dashboardSignOut"
            text: Texts.localized("Sign Out", dashboard.lang)
            onClicked: dashboard.panel.form.signOut()
        }
        VideoPlainButton {
            objectName: "dashboardDelete"
            destructive: true
            text: Texts.localized("Delete Cloud History", dashboard.lang)
            enabled: !dashboard.syncing
            onClicked: dashboard.panel.confirmsDelete = true
        }
    }

    VideoLabel {
        objectName: "dashboardPending"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        visible: dashboard.partition.pendingCount > 0
        text: dashboard.partition.pendingCount + " " + Texts.localized("items waiting to sync", dashboard.lang)
        font.pixelSize: 11
        color: Theme.secondaryLabel
    }

    VideoLabel {
        objectName: "dashboardHistoryTitle"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        visible: historyRows.total > 0
        text: Texts.localized("Cloud History", dashboard.lang)
        font.pixelSize: 15
        font.bold: true
        color: Theme.primaryLabel
    }
    Repeater {
        id: historyRows
        readonly property var history: dashboard.cloud ? dashboard.cloud.historyItems : null
        readonly property int total: history ? history.count : 0
        // The preview shows the newest ten.
        model: Math.min(10, total)
        delegate: VideoCloudHistoryRow {
            required property int index
            readonly property var entry: historyRows.history.revision, historyRows.history.get(index)
            objectName: "dashboardHistoryRow"
            width: dashboard.width
            lang: dashboard.lang
            title: entry.title || ""
            thumbnail: entry.thumbnail || ""
            format: entry.format || ""
            bytes: entry.bytes || 0
            downloadedAt: entry.downloadedAt || ""
            canRedownload: dashboard.panel.canRedownload
            onRedownload: dashboard.panel.redownload(historyRows.history.record(index))
        }
    }
    VideoLabel {
        objectName: "dashboardHistoryHint"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        visible: historyRows.total > 10
        text: Texts.localized("Open History to view all synced items.", dashboard.lang)
        font.pixelSize: 11
        color: Theme.secondaryLabel
    }
}
