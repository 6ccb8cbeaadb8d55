import QtQuick
import QtQuick.Shapes
import Tavrin.Common
import Tavrin.App

// The splash: the icon, the product name and a spinner on a dark violet gradient, fading in and
// growing to full size once revealed.
Item {
    id: splash
    property bool revealed: false
    property int revealDuration: 700
    property real hiddenScale: 0.94

    Shape {
        anchors.fill: parent
        Accessible.ignored: true
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: splash.width; y2: splash.height
                GradientStop { position: 0; color: Qt.rgba(0.14, 0.07, 0.23, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.05, 0.03, 0.10, 1) }
            }
            startX: 0; startY: 0
            PathLine { x: splash.width; y: 0 }
            PathLine { x: splash.width; y: splash.height }
            PathLine { x: 0; y: splash.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 22
        opacity: splash.revealed ? 1 : 0
        scale: splash.revealed ? 1 : splash.hiddenScale
        Behavior on opacity { NumberAnimation { duration: splash.revealDuration; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: splash.revealDuration; easing.type: Easing.OutCubic } }

        VideoOnboardingIcon {
            size: 108
            anchors.horizontalCenter: parent.horizontalCenter
            Accessible.ignored: true
        }
        VideoLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tavrin Video Downloader"
            color: Theme.primaryLabel
            font.pixelSize: 27
            font.weight: Font.DemiBold
        }
        // A small indeterminate spinner, tinted purple.
        Shape {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 18
            height: 18
            Accessible.ignored: true
            ShapePath {
                strokeColor: "#af52de"
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 9; centerY: 9; radiusX: 7.5; radiusY: 7.5; startAngle: 0; sweepAngle: 270 }
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: splash.visible
            }
        }
    }
}
