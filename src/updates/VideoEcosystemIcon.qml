import QtQuick
import QtQuick.Shapes
import Tavrin.Common

// The drawn icon of a companion application, by its symbol name, in the label colour.
Item {
    id: icon
    property string symbol
    property color color: Theme.primaryLabel
    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    readonly property var paths: ({
        // a monitor on a stand
        "desktopcomputer": "M3 4 H21 V16 H3 Z M9 20 H15 M12 16 V20",
        // a shield with a network node inside
        "network.badge.shield.half.filled": "M12 2 L20 5 V11 C20 16 16.5 19.5 12 22 C7.5 19.5 4 16 4 11 V5 Z M12 8 V14 M9 11 H15",
        // a game controller with a cross and two buttons
        "gamecontroller": "M6 8 H18 C20.5 8 22 10 22 13 C22 16 20.5 18 18.5 18 C16.5 18 15.5 15.5 14 15.5 H10 C8.5 15.5 7.5 18 5.5 18 C3.5 18 2 16 2 13 C2 10 3.5 8 6 8 Z M7 11 V15 M5 13 H9 M16 12 V12.2 M18 14 V14.2"
    })

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24
        antialiasing: true
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.symbol] || "" }
        }
    }
}
