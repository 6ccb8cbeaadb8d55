import QtQuick
import Tavrin.Common

// A soft white band passing over what it is laid on, from just off the leading edge to just past the
// trailing one, once every `period` seconds. Not built with reduce motion. Takes no clicks.
Item {
    id: shimmer
    property real period: 2
    property bool reduceMotion: Theme.reduceMotion

    clip: true
    Accessible.ignored: true

    Loader {
        anchors.fill: parent
        active: !shimmer.reduceMotion
        sourceComponent: Item {
            VideoEffectTimeline {
                id: timeline
                minimumInterval: 1 / 30
            }
            Rectangle {
                objectName: "shimmerBand"
                width: VideoEffects.shimmerBandWidth(shimmer.width)
                height: shimmer.height
                readonly property real offset: VideoEffects.shimmerBandOffset(VideoEffects.shimmerPhase(timeline.t, shimmer.period), shimmer.width)
                x: shimmer.LayoutMirroring.enabled ? shimmer.width - offset - width : offset
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.38) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }
}
