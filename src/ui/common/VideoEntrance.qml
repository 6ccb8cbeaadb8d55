import QtQuick
import Tavrin.Common

// Brings `target` in: transparent and 8 points down while `visible` is false, fully shown and in place
// when true, moving between the two with a short spring after `delay` seconds. With reduce motion the
// content is shown at once, whatever `visible` says. Not an item: it leaves the target's accessibility
// as it is.
QtObject {
    id: entrance
    property Item target: null
    property bool visible: true
    property real delay: 0
    property bool reduceMotion: Theme.reduceMotion

    readonly property real opacity: VideoEffects.entranceOpacity(visible, reduceMotion)
    readonly property real offset: VideoEffects.entranceOffset(visible, reduceMotion)

    property Translate shift: Translate {}
    property Animation motion: SequentialAnimation {
        PauseAnimation { duration: Math.max(0, entrance.delay * 1000) }
        ParallelAnimation {
            // Response 0.32 s with damping 0.82: a quick ease with a barely visible overshoot.
            NumberAnimation { target: entrance.target; property: "opacity"; to: entrance.opacity; duration: 320; easing.type: Easing.OutCubic }
            NumberAnimation { target: entrance.shift; property: "y"; to: entrance.offset; duration: 420; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
        }
    }

    function place() {
        motion.stop()
        if (!target)
            return
        target.opacity = opacity
        shift.y = offset
    }
    function move() {
        if (!target)
            return
        if (reduceMotion) {
            place()
            return
        }
        motion.restart()
    }
    onTargetChanged: {
        if (target) {
            let transforms = []
            for (let i = 0; i < target.transform.length; ++i)
                transforms.push(target.transform[i])
            transforms.push(shift)
            target.transform = transforms
        }
        place()
    }
    onVisibleChanged: move()
    onReduceMotionChanged: place()
}
