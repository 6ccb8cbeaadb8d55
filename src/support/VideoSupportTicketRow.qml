import QtQuick
import Tavrin.Common
import Tavrin.Support

// One sent ticket: title, sending time, a preview of the description, the reply address and the
// number of photos, on a faint rounded card.
Rectangle {
    id: row
    required property string title
    required property var sentAt
    required property string preview
    required property string email
    required property int photoCount
    required property string language
    required property VideoSupportTicketModel model

    implicitHeight: content.implicitHeight + 24
    radius: 8
    color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.04)

    Column {
        id: content
        x: 12
        y: 12
        width: row.width - 24
        spacing: 5

        TextEdit {
            objectName: "ticketTitle"
            width: parent.width
            text: row.title
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.primaryLabel
            selectionColor: Theme.accent
            font.pixelSize: 14
            font.weight: Font.DemiBold
            horizontalAlignment: TextEdit.AlignLeft
        }
        Text {
            width: parent.width
            text: row.model.sentDateText(row.sentAt, row.language)
            textFormat: Text.PlainText
            color: Theme.secondaryLabel
            font.pixelSize: 11
            horizontalAlignment: Text.AlignLeft
        }
        // At most four lines of the description, still selectable.
        Item {
            width: parent.width
            height: Math.min(previewText.contentHeight, fourLines.height * 4)
            clip: true
            TextEdit {
                id: previewText
                width: parent.width
                text: row.preview
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.primaryLabel
                selectionColor: Theme.accent
                font.pixelSize: 12
                horizontalAlignment: TextEdit.AlignLeft
            }
            Text {
                id: fourLines
                visible: false
                text: "X"
                font: previewText.font
            }
        }
        Row {
            width: parent.width
            spacing: 12
            Text {
                id: emailText
                width: Math.min(implicitWidth, parent.width - photosLabel.width - parent.spacing)
                text: row.email
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Theme.secondaryLabel
                font.pixelSize: 11
            }
            Text {
                id: photosLabel
                text: "🖼 " + Texts.localized("{count} photos", row.language, {count: row.photoCount})
                textFormat: Text.PlainText
                color: Theme.secondaryLabel
                font.pixelSize: 11
            }
        }
    }
}
