import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account
import Tavrin.Main

// One synced record: thumbnail, title (two lines at most), date and size, format, and "Re-Download"
// when the owner handles re-downloads. Every record text is shown plain.
Item {
    id: row
    property string lang: Texts.language
    property string title
    property string thumbnail
    property string format
    property real bytes: 0
    property string downloadedAt
    property bool canRedownload: false
    signal redownload()

    implicitHeight: Math.max(44, column.implicitHeight) + 8
    implicitWidth: 400

    // The image behind the record's link through the thumbnail caches; a "play" placeholder while
    // it loads, when it fails and when the record has none.
    VideoSavedThumbnail {
        id: thumb
        objectName: "cloudRowThumbnail"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 76
        height: 44
        url: row.thumbnail
    }
    Column {
        id: column
        anchors.left: thumb.right
        anchors.leftMargin: 12
        anchors.right: button.visible ? button.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        VideoLabel {
            objectName: "cloudRowTitle"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: row.title
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.primaryLabel
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        VideoLabel {
            objectName: "cloudRowDetail"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: CloudTexts.formatDate(row.downloadedAt, row.lang, row.downloadedAt) + " • " + CloudTexts.formatBytes(row.bytes)
            font.pixelSize: 11
            color: Theme.secondaryLabel
            elide: Text.ElideRight
        }
        VideoLabel {
            objectName: "cloudRowFormat"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: Texts.localized(CloudTexts.formatName(row.format), row.lang)
            font.pixelSize: 10
            color: Theme.secondaryLabel
            elide: Text.ElideRight
        }
    }
    VideoPlainButton {
        id: button
        objectName: "cloudRowRedownload"
        visible: row.canRedownload
        borderless: true
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: Texts.localized("Re-Download", row.lang)
        onClicked: row.redownload()
    }
}
