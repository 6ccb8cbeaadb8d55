import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Main

// A link of the account views: accent-coloured, underlined text that opens a page when pressed.
VideoPlainButton {
    id: link
    borderless: true
    contentItem: VideoLabel {
        text: link.text
        color: Theme.accent
        font.pixelSize: 13
        font.underline: true
    }
}
