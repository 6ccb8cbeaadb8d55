import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// One attached photo: its preview on a dark rounded tile with a remove button over the top-trailing
// corner, and the file name below.
Column {
    id: tile
    required property var photo
    required property string language
    signal removeRequested(string id)

    spacing: 4
    width: 86

    Item {
        width: 86
        height: 60
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        Image {
            anchors.fill: parent
            source: tile.photo.thumbnail
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.ignored: true
        }
        Button {
            id: removeButton
            objectName: "removePhoto-" + tile.photo.fileName
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: -6
            anchors.rightMargin: -6
            width: 20
            height: 20
            padding: 0
            background: Rectangle {
                radius: 10
                color: "black"
                opacity: removeButton.enabled ? 1 : 0.45
            }
            contentItem: Text {
                text: "✕"
                color: "white"
                font.pixelSize: 11
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: tile.removeRequested(tile.photo.id)
            Accessible.role: Accessible.Button
            Accessible.name: Texts.localized("Remove", tile.language) + " " + tile.photo.fileName
            Accessible.onPressAction: removeButton.clicked()
        }
    }
    Text {
        width: 86
        text: tile.photo.fileName
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: Theme.secondaryLabel
        elide: Text.ElideMiddle
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        HoverHandler { id: nameHover }
        // A file name is outside text: a plain-text tooltip.
        VideoToolTip {
            visible: nameHover.hovered
            text: tile.photo.fileName
        }
    }
}
