import QtQuick
import QtQuick.Layouts
import Tavrin.Common
import Tavrin.Main
import Tavrin.App

// The settings sheet: a header with the title and Done over the settings view. Done and Escape emit
// `done`; the owner clears its shown flag. The page name is the owner's: `section` shows it, and the
// sidebar and the About page ask for another with `sectionRequested`.
FocusScope {
    id: sheet
    property string section: "General"
    property QtObject downloader
    property alias view: settingsView
    property bool active: true
    // The login item the General page shows (null: the application's) and whether the Updates page
    // checks the feed when shown; tests set both.
    property QtObject loginItem: null
    property bool checksForUpdates: true
    signal done()
    signal sectionRequested(string name)

    implicitWidth: 760
    implicitHeight: 580
    focus: true

    Shortcut {
        sequences: ["Esc"]
        enabled: sheet.active
        onActivated: sheet.done()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 24
            VideoAmbientBackground {
                anchors.fill: parent
                animates: true
            }
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 12
                VideoLabel {
                    objectName: "settingsTitle"
                    text: Texts.localized("Settings", Texts.language)
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.primaryLabel
                    Accessible.role: Accessible.Heading
                }
                Item { Layout.fillWidth: true }
                VideoPlainButton {
                    objectName: "settingsDone"
                    text: Texts.localized("Done", Texts.language)
                    onClicked: sheet.done()
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
        }
        DownloaderSettingsView {
            id: settingsView
            objectName: "settingsView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            section: sheet.section
            downloader: sheet.downloader
            active: sheet.active
            loginItem: sheet.loginItem ? sheet.loginItem : settingsView.pages.sharedLoginItem
            checksForUpdates: sheet.checksForUpdates
            onSectionRequested: (name) => sheet.sectionRequested(name)
        }
    }
}
