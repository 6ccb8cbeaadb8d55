import QtQuick
import Tavrin.Common

// A check mark in a circle: a grey outline until the item completes, then a green filled mark. A
// completion not seen before swaps in the filled mark with a short bounce; one already seen (given as
// `animatedCompletionID` by the builder) shows it at once. No transitions with reduce motion.
Item {
    id: mark
    property var completionID: undefined
    property bool completed: false
    property bool reduceMotion: Theme.reduceMotion
    // The completion last shown with the effect.
    property var animatedCompletionID: undefined
    readonly property bool filled: VideoEffects.completionMarkFilled(completed, reduceMotion, completionID, animatedCompletionID)

    implicitWidth: 15
    implicitHeight: 15
    Accessible.ignored: true

    Item {
        id: symbol
        anchors.fill: parent

        // The outline mark, crossfaded with the filled one.
        Rectangle {
            objectName: "outlineMark"
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1.2
            border.color: Theme.secondaryLabel
            opacity: mark.filled ? 0 : 1
            Behavior on opacity { enabled: !mark.reduceMotion; NumberAnimation { duration: 180 } }
            VideoLabel {
                anchors.centerIn: parent
                text: "✓"
                color: Theme.secondaryLabel
                font.pixelSize: 9
                font.bold: true
            }
        }
        Rectangle {
            objectName: "filledMark"
            anchors.fill: parent
            radius: width / 2
            color: VideoEffects.green(Theme.dark)
            opacity: mark.filled ? 1 : 0
            scale: mark.filled ? 1 : 0.6
            // A spring of about 0.36 s, lightly damped.
            Behavior on opacity { enabled: !mark.reduceMotion; NumberAnimation { duration: 180 } }
            Behavior on scale { enabled: !mark.reduceMotion; NumberAnimation { duration: 360; easing.type: Easing.OutBack; easing.overshoot: 1.2 } }
            VideoLabel {
                anchors.centerIn: parent
                text: "✓"
                color: "white"
                font.pixelSize: 10
                font.bold: true
            }
        }
    }
    SequentialAnimation {
        id: bounce
        NumberAnimation { target: symbol; property: "scale"; from: 1; to: 1.2; duration: 140; easing.type: Easing.OutQuad }
        NumberAnimation { target: symbol; property: "scale"; to: 1; duration: 220; easing.type: Easing.OutBack }
    }
    onAnimatedCompletionIDChanged: if (!reduceMotion) bounce.restart()
    // Seeing a completion makes it the one animated: from the next update it shows filled.
    function markSeen() {
        if (completionID !== animatedCompletionID)
            animatedCompletionID = completionID
    }
    onCompletionIDChanged: Qt.callLater(markSeen)
    Component.onCompleted: Qt.callLater(markSeen)
}
