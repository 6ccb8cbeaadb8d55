import QtQuick
import Tavrin.Common

// The pages' buttons: the glass style at the settings pages' text size.
VideoGlassButtonStyle {
    font.pixelSize: 13
    Accessible.role: Accessible.Button
}
