import QtQuick
import Tavrin.Common

// Every effect at one instant, each over what it decorates, for screenshots.
Item {
    id: gallery
    implicitWidth: 720
    implicitHeight: 300

    component Caption: Text {
        color: Theme.secondaryLabel
        font.pixelSize: 11
        horizontalAlignment: Text.AlignLeft
    }
    component Card: Rectangle {
        radius: 8
        color: Theme.raisedBackground
    }

    Grid {
        anchors.fill: parent
        anchors.margins: 24
        columns: 4
        columnSpacing: 28
        rowSpacing: 22

        Column {
            spacing: 6
            Caption { text: "VideoDownloadPulse" }
            Card {
                width: 140; height: 34
                Text { anchors.centerIn: parent; text: "↓ " + Texts.localized("Download", Texts.language); color: Theme.primaryLabel }
                VideoDownloadPulse { anchors.fill: parent; windowActive: true }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoScanBorder" }
            Card {
                width: 140; height: 34
                Text { anchors.centerIn: parent; text: "https://…"; color: Theme.secondaryLabel }
                VideoScanBorder { anchors.fill: parent }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoProgressWave · 20 / 140" }
            Row {
                spacing: 8
                Rectangle {
                    width: 20; height: 8; radius: 4; color: Theme.accent; clip: true
                    VideoProgressWave { anchors.fill: parent }
                }
                Rectangle {
                    width: 140; height: 8; radius: 4; color: Theme.accent; clip: true
                    VideoProgressWave { anchors.fill: parent }
                }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoShimmer" }
            Rectangle {
                width: 140; height: 22; radius: 6; color: Theme.accent
                VideoShimmer { anchors.fill: parent; period: 2 }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoTransferEqualizer" }
            Row {
                spacing: 10
                VideoTransferEqualizer { }
                VideoTransferEqualizer { reduceMotion: true }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoCompletionMark" }
            Row {
                spacing: 10
                VideoCompletionMark { completed: false; completionID: "a" }
                VideoCompletionMark { completed: true }
                VideoCompletionMark { completed: true; completionID: "b"; animatedCompletionID: "b"; reduceMotion: true }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoDownloaderBadge" }
            Row {
                spacing: 18
                VideoDownloaderBadge { transferring: true }
                VideoDownloaderBadge { transferring: false }
            }
        }
        Column {
            spacing: 6
            Caption { text: "VideoSessionDot · VideoBouncingLabel" }
            Row {
                spacing: 10
                VideoSessionDot { active: true; anchors.verticalCenter: parent.verticalCenter }
                VideoSessionDot { active: false; anchors.verticalCenter: parent.verticalCenter }
                VideoBouncingLabel { title: "Settings"; symbol: "⚙"; color: Theme.primaryLabel }
            }
            Card {
                id: entered
                width: 120; height: 24
                Text { anchors.centerIn: parent; text: "VideoEntrance"; color: Theme.primaryLabel; font.pixelSize: 11 }
            }
            VideoEntrance { target: entered; visible: true }
        }
    }
}
