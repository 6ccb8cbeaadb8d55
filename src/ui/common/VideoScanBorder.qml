import QtQuick
import Tavrin.Common

// A border whose blue-cyan-white-mint gradient turns once every 1.8 seconds while something is being
// looked up; it stands still with reduce motion. Laid over a field, it takes no clicks.
Item {
    id: border
    property bool reduceMotion: Theme.reduceMotion
    property real radius: 8

    Accessible.ignored: true

    VideoEffectTimeline {
        id: timeline
        minimumInterval: 1 / 30
        moving: !border.reduceMotion
    }
    VideoEffectRing {
        anchors.fill: parent
        anchors.margins: -2 * glowRadius
        radius: border.radius
        lineWidth: 1.7
        angularGradient: true
        angle: VideoEffects.scanBorderAngle(timeline.t, border.reduceMotion)
        dark: Theme.dark
        glowColor: VideoEffects.cyan(Theme.dark)
        glowOpacity: 0.6
        glowRadius: 4
    }
}
