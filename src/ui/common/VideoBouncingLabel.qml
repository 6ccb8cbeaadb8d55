import QtQuick
import Tavrin.Common

// A label with a leading symbol that bounces while the pointer is over it (not with reduce motion).
// `title` is English and is shown in the interface language; `symbol` is the glyph drawn as the icon.
Row {
    id: label
    property string title
    property string symbol
    property bool reduceMotion: Theme.reduceMotion
    property string uiLanguage: Texts.language
    readonly property bool hovered: hover.hovered
    property alias color: text.color

    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: text.text

    VideoLabel {
        id: icon
        text: label.symbol
        color: text.color
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
        transform: Translate { id: lift }
        SequentialAnimation {
            running: label.hovered && !label.reduceMotion
            loops: Animation.Infinite
            NumberAnimation { target: lift; property: "y"; to: -3; duration: 160; easing.type: Easing.OutQuad }
            NumberAnimation { target: lift; property: "y"; to: 0; duration: 240; easing.type: Easing.OutBounce }
            PauseAnimation { duration: 400 }
            onStopped: lift.y = 0
        }
    }
    VideoLabel {
        id: text
        text: Texts.localized(label.title, label.uiLanguage)
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
    }
    HoverHandler { id: hover }
}
