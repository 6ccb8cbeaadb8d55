import QtQuick
import Tavrin.Common

// Three accent bars rising and falling in turn while bytes arrive; still bars with reduce motion.
Row {
    id: bars
    property bool reduceMotion: Theme.reduceMotion

    spacing: 2
    height: 12
    Accessible.ignored: true

    Repeater {
        model: 3
        Rectangle {
            required property int index
            width: 3
            height: 10
            radius: 1.5
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.accent
            SequentialAnimation on height {
                running: bars.visible && !bars.reduceMotion
                loops: Animation.Infinite
                PauseAnimation { duration: index * 120 }
                NumberAnimation { from: 4; to: 12; duration: 360 }
                NumberAnimation { from: 12; to: 4; duration: 360 }
            }
        }
    }
}
