import QtQuick
import Tavrin.Common

// A glass button that also answers the accessibility Press action with what a click does.
VideoGlassButtonStyle {
    id: control
    font.pixelSize: 13
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (control.enabled) control.clicked()
}
