import QtQuick
import QtQuick.Layouts
import Tavrin.Common

// The shared surfaces and buttons side by side, for screenshots in every theme and language.
Item {
    id: gallery
    implicitWidth: 900
    implicitHeight: 640

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18

        Text {
            Layout.fillWidth: true
            text: Texts.localized("Settings", Texts.language) + " · " + Theme.themeName
            horizontalAlignment: Text.AlignLeft
            color: Theme.primaryLabel
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            Layout.fillWidth: true
            text: Texts.localized("{count} of {total} selected", Texts.language, {count: 2, total: 5})
                  + " · " + Texts.localized("12 videos", Texts.language)
            horizontalAlignment: Text.AlignLeft
            color: Theme.secondaryLabel
            font.pixelSize: 14
        }

        RowLayout {
            spacing: 18
            Layout.fillWidth: true
            VideoGlassSurface {
                Layout.preferredWidth: 250
                Layout.preferredHeight: 150
                radius: 14
                Column {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: Texts.localized("Download Folder", Texts.language); color: Theme.primaryLabel; font.pixelSize: 15; font.bold: true }
                    Text { width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignLeft; text: "العربية · 日本語 · हिन्दी · ไทย · ខ្មែរ"; color: Theme.secondaryLabel; font.pixelSize: 13 }
                    Row {
                        spacing: 8
                        VideoSavedThumbnail { }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: Texts.localized("No saved downloads", Texts.language); color: Theme.secondaryLabel; font.pixelSize: 12 }
                    }
                }
            }
            VideoGlassSurface {
                Layout.preferredWidth: 250
                Layout.preferredHeight: 150
                radius: 14
                highlighted: true
                Column {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 6
                    Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: "highlighted"; color: Theme.primaryLabel; font.pixelSize: 15; font.bold: true }
                    Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: Texts.localized("Language", Texts.language); color: Theme.secondaryLabel; font.pixelSize: 13 }
                    Text { width: parent.width; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; text: Texts.languages[9].name + "  " + Texts.languages[6].name; color: Theme.primaryLabel; font.pixelSize: 13 }
                }
            }
            VideoGlassSurface {
                Layout.preferredWidth: 250
                Layout.preferredHeight: 150
                radius: 22
                material: VideoGlassLayer.Thick
                Text { anchors.centerIn: parent; text: "thick, radius 22"; color: Theme.primaryLabel; font.pixelSize: 14 }
            }
        }

        VideoControlFlow {
            Layout.fillWidth: true
            spacing: 10
            VideoGlassButtonStyle { text: Texts.localized("Download", Texts.language); prominent: true }
            VideoGlassButtonStyle { text: Texts.localized("Paste", Texts.language) }
            VideoGlassButtonStyle { text: Texts.localized("Cancel", Texts.language); enabled: false }
            StyledLabel { label: "hovered"; hovered: true }
            StyledLabel { label: "pressed"; pressed: true; prominent: true }
            VideoGlassButtonStyle { text: Texts.localized("Help & Support", Texts.language); radius: 16 }
            VideoGlassButtonStyle { text: Texts.localized("Recent Downloads", Texts.language) }
        }

        Row {
            spacing: 14
            Repeater {
                model: Theme.themeNames
                Item {
                    width: 110; height: 40
                    VideoGlassLayer { anchors.fill: parent; part: VideoGlassLayer.PickerHighlight; radius: 7; visible: modelData === Theme.themeName }
                    Row {
                        anchors.centerIn: parent
                        spacing: 3
                        Repeater {
                            model: Theme.swatch(modelData)
                            Rectangle { width: 18; height: 18; radius: 9; color: modelData; border.color: Theme.secondaryLabel; border.width: 0.5 }
                        }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
