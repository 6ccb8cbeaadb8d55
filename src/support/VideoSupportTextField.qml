import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// The rounded-border text field of the support form.
TextField {
    id: field
    implicitHeight: 30
    color: Theme.primaryLabel
    placeholderTextColor: Theme.secondaryLabel
    horizontalAlignment: TextInput.AlignLeft
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 13
    selectByMouse: true
    opacity: enabled ? 1 : 0.6
    background: Rectangle {
        radius: 6
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.055)
        border.width: 1
        border.color: field.activeFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.8)
                                        : Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.18)
    }
}
