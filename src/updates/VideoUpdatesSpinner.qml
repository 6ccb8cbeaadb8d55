import QtQuick
import QtQuick.Shapes
import Tavrin.Common

// A small indeterminate progress indicator: an arc that turns (it stands still with reduce motion).
Item {
    id: spinner
    implicitWidth: 18
    implicitHeight: 18

    Shape {
        id: arc
        anchors.fill: parent
        antialiasing: true
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Theme.secondaryLabel
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2
                centerY: spinner.height / 2
                radiusX: spinner.width / 2 - 2
                radiusY: spinner.height / 2 - 2
                startAngle: 0
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible && !Theme.reduceMotion
        }
    }
}
