import QtQuick
import Tavrin.Common

// A cyan ring breathing over a button to invite the click, about one cycle every 2.4 seconds, with a
// soft glow. Empty while the window is inactive or with reduce motion. Takes no clicks.
Item {
    id: pulse
    property bool reduceMotion: Theme.reduceMotion
    property bool windowActive: Window.active
    property real radius: 8

    Accessible.ignored: true

    Loader {
        anchors.fill: parent
        active: pulse.windowActive && !pulse.reduceMotion
        sourceComponent: Item {
            VideoEffectTimeline {
                id: timeline
                minimumInterval: 0.05
            }
            VideoEffectRing {
                anchors.fill: parent
                anchors.margins: -2 * glowRadius
                radius: pulse.radius
                lineWidth: 1.25
                color: VideoEffects.cyan(Theme.dark)
                strokeOpacity: VideoEffects.downloadPulseStrokeOpacity(timeline.t)
                glowColor: color
                glowOpacity: VideoEffects.downloadPulseGlowOpacity(timeline.t)
                glowRadius: 3
            }
        }
    }
}
