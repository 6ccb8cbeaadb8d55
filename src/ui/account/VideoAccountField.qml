import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// A text entry of the account views in a faint rounded box; its placeholder is its accessible name.
TextField {
    color: Theme.primaryLabel
    placeholderTextColor: Theme.secondaryLabel
    font.pixelSize: 13
    Accessible.name: placeholderText
    background: Rectangle {
        radius: 6
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.045)
        border.width: 1
        border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.2)
    }
}
