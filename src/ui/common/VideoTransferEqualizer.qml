import QtQuick
import Tavrin.Common

// Five accent bars rising and falling in a travelling wave while bytes arrive; all 7 points high and
// still with reduce motion.
Item {
    id: equalizer
    property bool reduceMotion: Theme.reduceMotion

    implicitWidth: bars.implicitWidth
    implicitHeight: 12
    Accessible.ignored: true

    VideoEffectTimeline {
        id: timeline
        minimumInterval: 0.05
        moving: !equalizer.reduceMotion
    }
    Row {
        id: bars
        anchors.centerIn: parent
        spacing: 2
        height: 12
        Repeater {
            model: 5
            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 2
                height: VideoEffects.equalizerBarHeight(timeline.t, index, equalizer.reduceMotion)
                radius: 1
                color: Theme.accent
            }
        }
    }
}
