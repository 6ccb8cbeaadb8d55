import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// A headed text field of the support form: the label above, the same label as placeholder.
Column {
    id: row
    property string label
    property alias text: field.text
    property alias field: field
    signal edited(string text)

    spacing: 6

    Text {
        text: row.label
        color: Theme.primaryLabel
        font.pixelSize: 14
        font.weight: Font.DemiBold
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        Accessible.ignored: true
    }
    VideoSupportTextField {
        id: field
        width: parent.width
        placeholderText: row.label
        onTextEdited: row.edited(text)
        Accessible.name: row.label
    }
}
