import QtQuick
import Tavrin.Common

// A ring that swells and fades over a button to invite the click; it rests while the window is
// inactive and with reduce motion. Takes no clicks.
Rectangle {
    id: pulse
    property bool reduceMotion: Theme.reduceMotion
    property bool windowActive: Qt.application.state === Qt.ApplicationActive

    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    opacity: 0.6
    Accessible.ignored: true

    SequentialAnimation on scale {
        running: pulse.visible && !pulse.reduceMotion && pulse.windowActive
        loops: Animation.Infinite
        NumberAnimation { from: 1; to: 1.12; duration: 900; easing.type: Easing.OutQuad }
        NumberAnimation { from: 1.12; to: 1; duration: 900; easing.type: Easing.InQuad }
    }
}
