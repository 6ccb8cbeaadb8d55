import QtQuick
import Tavrin.Common

// A check mark that turns solid with a short bounce once for each new completion.
Item {
    id: mark
    property var completionID: undefined
    property bool completed: false
    property bool reduceMotion: Theme.reduceMotion
    // The last completion shown with the effect.
    property var lastAnimatedID: undefined

    implicitWidth: 15
    implicitHeight: 15
    Accessible.ignored: true

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: mark.completed ? "#34c759" : "transparent"
        border.width: 1.5
        border.color: "#34c759"
        VideoLabel {
            anchors.centerIn: parent
            text: "✓"
            color: mark.completed ? "white" : "#34c759"
            font.pixelSize: 10
            font.bold: true
        }
    }
    SequentialAnimation {
        id: bounce
        NumberAnimation { target: disc; property: "scale"; from: 0.6; to: 1.15; duration: 160; easing.type: Easing.OutQuad }
        NumberAnimation { target: disc; property: "scale"; to: 1; duration: 120 }
    }
    function update() {
        if (!completed || completionID === lastAnimatedID)
            return
        lastAnimatedID = completionID
        if (!reduceMotion)
            bounce.restart()
    }
    onCompletedChanged: update()
    onCompletionIDChanged: update()
    Component.onCompleted: update()
}
