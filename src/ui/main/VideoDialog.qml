import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// A modal dialog in the window's colours, centred over its parent, with its title as plain text.
Dialog {
    id: dialog
    palette.window: Theme.raisedBackground
    palette.windowText: Theme.primaryLabel
    palette.base: Theme.baseBackground
    palette.text: Theme.primaryLabel
    anchors.centerIn: parent
    modal: true
    header: VideoLabel {
        text: dialog.title
        visible: dialog.title !== ""
        elide: Text.ElideRight
        font.bold: true
        padding: 12
        color: dialog.palette.windowText
        horizontalAlignment: Text.AlignLeft
    }
}
