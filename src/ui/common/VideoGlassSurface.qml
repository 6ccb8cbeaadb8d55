import QtQuick
import Tavrin.Common

// A glass card behind and around its content: shadow, translucent fills in the theme's raised colour
// (opaque with reduce transparency) and a one-pixel gradient edge over the content.
Item {
    id: surface
    property real radius: 12
    property int material: VideoGlassLayer.UltraThin
    property bool highlighted: false
    property real padding: 0
    default property alias content: contentArea.data
    readonly property Item contentItem: contentArea

    implicitWidth: (contentArea.children.length > 0 ? contentArea.children[0].implicitWidth : 0) + 2 * padding
    implicitHeight: (contentArea.children.length > 0 ? contentArea.children[0].implicitHeight : 0) + 2 * padding

    VideoGlassLayer {
        id: backing
        part: VideoGlassLayer.Backing
        anchors.fill: parent
        anchors.margins: -overhang
        radius: surface.radius
        material: surface.material
        highlighted: surface.highlighted
    }
    Item {
        id: contentArea
        anchors.fill: parent
        anchors.margins: surface.padding
    }
    VideoGlassLayer {
        part: VideoGlassLayer.Border
        anchors.fill: parent
        radius: surface.radius
        material: surface.material
        highlighted: surface.highlighted
    }
}
