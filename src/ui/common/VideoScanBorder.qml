import QtQuick
import Tavrin.Common

// A border in the accent colour that breathes while something is being scanned; steady with reduce
// motion. Laid over a field, it takes no clicks.
Rectangle {
    id: border
    property bool reduceMotion: Theme.reduceMotion

    color: "transparent"
    border.width: 1.5
    border.color: Theme.accent
    Accessible.ignored: true

    SequentialAnimation on opacity {
        running: border.visible && !border.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { from: 1; to: 0.35; duration: 700 }
        NumberAnimation { from: 0.35; to: 1; duration: 700 }
    }
}
