import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// A text button of the window's default look on the glass: a faint rounded fill, red text for a
// destructive action, dimmed when disabled. `borderless` drops the fill (icon-like buttons in rows).
// A screen reader's Press runs what a click runs (Qt Quick's own answer to it does nothing).
Button {
    id: control
    property bool destructive: false
    property bool borderless: false

    implicitHeight: 28
    leftPadding: borderless ? 4 : 12
    rightPadding: borderless ? 4 : 12
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    contentItem: VideoLabel {
        text: control.text
        font: control.font
        color: control.destructive ? "#ff5f57" : (control.borderless ? Theme.secondaryLabel : Theme.primaryLabel)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        visible: !control.borderless || control.down || control.hovered
        radius: 6
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b,
                       control.down ? 0.2 : (control.hovered ? 0.14 : 0.09))
        border.width: control.borderless ? 0 : 1
        border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
}
