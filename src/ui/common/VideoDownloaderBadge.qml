import QtQuick
import Tavrin.Common

// The application's icon, 44 points, bobbing gently with a shimmer passing over it while a transfer
// runs; still and unshaded otherwise or with reduce motion. An accent shadow sits under it always.
Item {
    id: badge
    property bool transferring: false
    property bool reduceMotion: Theme.reduceMotion
    readonly property bool moving: transferring && !reduceMotion

    implicitWidth: 44
    implicitHeight: 44
    Accessible.ignored: true

    VideoEffectTimeline {
        id: timeline
        minimumInterval: 1 / 30
        moving: badge.moving
    }
    VideoAppIconImage {
        objectName: "badgeIcon"
        // Room for the shadow's blur and the bob beyond the 44-point box.
        margin: 20
        anchors.fill: parent
        anchors.margins: -margin
        bob: VideoEffects.badgeBob(timeline.t, badge.transferring, badge.reduceMotion)
        shimmerPhase: badge.moving ? VideoEffects.shimmerPhase(timeline.t, 4.2) : -1
        cornerRadius: 12
        shadowColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)
        shadowRadius: 8
        shadowOffset: 3
    }
}
