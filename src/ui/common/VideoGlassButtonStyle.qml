import QtQuick
import QtQuick.Templates as T
import Tavrin.Common

// A button in the glass style; `prominent` gives the accent face for the main action of a view.
// A screen reader's Press runs what a click runs (Qt Quick's own answer to it does nothing).
T.Button {
    id: control
    property real radius: 10
    property bool prominent: false

    hoverEnabled: true
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    background: null
    contentItem: StyledLabel {
        label: control.text
        pressed: control.down
        hovered: control.hovered
        prominent: control.prominent
        radius: control.radius
        font: control.font
        enabled: control.enabled
    }
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
}
