import QtQuick
import Tavrin.Common

// The face of a glass button: the label (white on an accent gradient when prominent) on a glass card
// that highlights while the button is hovered or pressed, with a white wash, a small scale response and
// a dimmed look when disabled.
Item {
    id: face
    property string label
    property bool pressed: false
    property bool hovered: false
    property bool prominent: false
    property real radius: 10
    property font font
    readonly property bool active: enabled && (hovered || pressed)
    // The last of the two inputs that changed picks the duration of the response.
    property int responseDuration: 150

    onPressedChanged: responseDuration = 120
    onHoveredChanged: responseDuration = 150

    implicitWidth: text.implicitWidth + 28
    implicitHeight: Math.max(text.implicitHeight + 14, 30)

    scale: Theme.glassButtonScale(enabled, hovered, pressed, Theme.reduceMotion)
    opacity: enabled ? 1.0 : 0.48
    Behavior on scale {
        enabled: !Theme.reduceMotion
        NumberAnimation { duration: face.responseDuration; easing.type: Easing.OutCubic }
    }

    VideoGlassSurface {
        anchors.fill: parent
        radius: face.radius
        material: VideoGlassLayer.UltraThin
        highlighted: face.active

        VideoGlassLayer {
            anchors.fill: parent
            part: VideoGlassLayer.ProminentFill
            radius: face.radius
            visible: face.prominent
        }
        VideoLabel {
            id: text
            anchors.centerIn: parent
            width: Math.min(implicitWidth, face.width - 20)
            text: face.label
            font: face.font
            color: face.prominent ? "white" : Theme.primaryLabel
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }
    VideoGlassLayer {
        anchors.fill: parent
        part: VideoGlassLayer.PressOverlay
        radius: face.radius
        opacity: face.active ? 1 : 0
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: face.responseDuration; easing.type: Easing.OutCubic }
        }
    }
}
