import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// The root of every window's content: lays out right to left for right-to-left languages, pins the
// formatting locale (dates and numbers take theirs from the language explicitly), and tints controls
// with the theme's accent.
Control {
    id: root
    default property alias content: holder.data

    LayoutMirroring.enabled: Texts.rightToLeft
    LayoutMirroring.childrenInherit: true
    locale: Qt.locale("C")
    palette.highlight: Theme.accent
    palette.link: Theme.accent
    padding: 0
    contentItem: Item { id: holder }
}
