import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// A button of the support form: a glyph and a label on a rounded face. `prominent` fills it with the
// accent (or `tint`), `destructive` writes it in red, `borderless` drops the face until hovered. The
// accessibility Press action does what a click does.
Button {
    id: control
    property string glyph: ""
    property bool prominent: false
    property bool destructive: false
    property bool borderless: false
    property color tint: Theme.accent
    property bool large: false

    implicitHeight: large ? 38 : 30
    leftPadding: borderless ? 4 : 12
    rightPadding: borderless ? 4 : 12
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: large ? 15 : 13
    font.weight: large ? Font.DemiBold : Font.Normal
    opacity: enabled ? 1 : 0.45
    contentItem: Text {
        text: control.glyph !== "" ? control.glyph + "  " + control.text : control.text
        font: control.font
        textFormat: Text.PlainText
        color: control.prominent ? "white"
             : control.destructive ? "#ff5f57"
             : Theme.primaryLabel
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        visible: !control.borderless || control.down || control.hovered
        radius: control.large ? 9 : 6
        color: control.prominent
               ? Qt.darker(control.tint, control.down ? 1.25 : (control.hovered ? 1.1 : 1.0))
               : Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b,
                         control.down ? 0.2 : (control.hovered ? 0.14 : 0.09))
        border.width: control.borderless || control.prominent ? 0 : 1
        border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
}
