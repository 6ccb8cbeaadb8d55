import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common

// A tooltip whose text is plain text (links and titles in tooltips come from outside).
ToolTip {
    id: tip
    contentItem: VideoLabel {
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
