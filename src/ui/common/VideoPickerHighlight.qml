import QtQuick
import Tavrin.Common

// Hover feedback around a picker item: 3 points of room, an accent wash and edge, and a slight scale.
Item {
    id: root
    default property alias content: holder.data
    readonly property bool hovered: hover.hovered
    readonly property bool lit: hovered && enabled

    implicitWidth: (holder.children.length > 0 ? holder.children[0].implicitWidth : 0) + 6
    implicitHeight: (holder.children.length > 0 ? holder.children[0].implicitHeight : 0) + 6

    scale: Theme.pickerHighlightScale(enabled, hovered, Theme.reduceMotion)
    Behavior on scale {
        enabled: !Theme.reduceMotion
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }

    VideoGlassLayer {
        anchors.fill: parent
        part: VideoGlassLayer.PickerHighlight
        radius: 7
        opacity: root.lit ? 1 : 0
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: 3
    }
    HoverHandler { id: hover }
}
