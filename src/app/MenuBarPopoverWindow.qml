import QtQuick
import QtQuick.Window
import Tavrin.Common

// The tray popover: a frameless window at the tray icon. Its view (`content`, a QML file) is built on
// the first showing and kept until the controller drops it for a fresh one.
Window {
    id: popover
    objectName: "menubar-popover"
    property QtObject controller
    property url content
    property bool contentActive: false
    readonly property Item contentItem: loader.item

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: loader.item && loader.item.implicitWidth > 0 ? loader.item.implicitWidth : 360
    height: loader.item && loader.item.implicitHeight > 0 ? loader.item.implicitHeight : 460
    color: Theme.baseBackground
    title: "Tavrin Video Downloader"

    TavrinThemeModifier {
        anchors.fill: parent

        VideoAmbientBackground {
            anchors.fill: parent
            animates: popover.visible
        }
        Loader {
            id: loader
            anchors.fill: parent
            active: popover.contentActive && popover.content.toString() !== ""
            source: popover.content
            // The view reaches the models and the actions that leave the popover through the controller.
            onLoaded: if (item.hasOwnProperty("host")) item.host = popover.controller
        }
    }
}
