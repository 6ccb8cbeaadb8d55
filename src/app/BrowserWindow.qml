import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// The browser window (scene "video-browser"); its view comes with the in-app browser.
ApplicationWindow {
    objectName: "video-browser"
    title: Texts.localized("Video Browser", Texts.language)
    width: 1100
    height: 760
    color: Theme.baseBackground

    TavrinThemeModifier {
        anchors.fill: parent
    }
}
