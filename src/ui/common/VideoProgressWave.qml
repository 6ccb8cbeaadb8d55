import QtQuick
import Tavrin.Common

// A light band sweeping across the area it is laid over, one cycle every 1.4 seconds; none with
// reduce motion. Takes no clicks.
Item {
    id: wave
    property bool reduceMotion: Theme.reduceMotion

    clip: true
    Accessible.ignored: true

    Rectangle {
        width: Math.max(wave.height * 6, 24)
        height: wave.height
        opacity: 0.35
        visible: !wave.reduceMotion
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.5; color: "white" }
            GradientStop { position: 1; color: "transparent" }
        }
        NumberAnimation on x {
            running: wave.visible && !wave.reduceMotion
            loops: Animation.Infinite
            from: -wave.height * 6
            to: wave.width
            duration: 1400
        }
    }
}
