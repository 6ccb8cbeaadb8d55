import QtQuick
import Tavrin.Common

// A light band sweeping across the progress bar it is laid over, entering hidden on the leading side
// and leaving past the trailing one every 1.4 seconds. Not built with reduce motion. Takes no clicks.
Item {
    id: wave
    property bool reduceMotion: Theme.reduceMotion

    readonly property color mint: VideoEffects.mint(Theme.dark)
    readonly property color cyan: VideoEffects.cyan(Theme.dark)

    clip: true
    Accessible.ignored: true

    Loader {
        anchors.fill: parent
        active: !wave.reduceMotion
        sourceComponent: Item {
            VideoEffectTimeline {
                id: timeline
                minimumInterval: 1 / 30
            }
            Rectangle {
                id: band
                objectName: "waveBand"
                width: VideoEffects.progressWaveBandWidth(wave.width)
                height: wave.height
                // Leading is the left edge here, the right one right to left.
                readonly property real offset: VideoEffects.progressWaveBandOffset(VideoEffects.progressWavePhase(timeline.t), wave.width)
                x: wave.LayoutMirroring.enabled ? wave.width - offset - width : offset
                readonly property color mintStop: Qt.rgba(wave.mint.r, wave.mint.g, wave.mint.b, 0.28)
                readonly property color cyanStop: Qt.rgba(wave.cyan.r, wave.cyan.g, wave.cyan.b, 0.42)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.25; color: wave.LayoutMirroring.enabled ? band.cyanStop : band.mintStop }
                    GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.76) }
                    GradientStop { position: 0.75; color: wave.LayoutMirroring.enabled ? band.mintStop : band.cyanStop }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }
}
