import QtQuick
import Tavrin.Common

// A small status dot: teal and gently pulsing while a session is active (steady with reduce motion),
// grey otherwise.
Rectangle {
    id: dot
    property bool active: false
    property bool reduceMotion: Theme.reduceMotion

    implicitWidth: 6
    implicitHeight: 6
    radius: width / 2
    color: active ? VideoEffects.teal(Theme.dark) : Theme.secondaryLabel
    opacity: VideoEffects.sessionDotOpacity(timeline.t, active, reduceMotion)
    Accessible.ignored: true

    VideoEffectTimeline {
        id: timeline
        minimumInterval: 0.05
        moving: dot.active && !dot.reduceMotion
    }
}
