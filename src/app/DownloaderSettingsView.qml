import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrin.Common
import Tavrin.Main
import Tavrin.Account
import Tavrin.Updates
import Tavrin.Support
import Tavrin.App

// The settings' two columns: the sidebar of the eight pages and the scrolling detail of the page named
// `section`. Choosing a row (or the About page's shortcuts) emits `sectionRequested`; the owner holds
// the page name. The page is built while `active` (the sheet is shown) and built anew for each page, so
// the state a page keeps (a release checker, the account form) lasts only while it stays.
Item {
    id: view
    property string section: "General"
    property QtObject downloader
    property DownloaderSettingsPages pages: DownloaderSettingsPages {}
    property QtObject loginItem: pages.sharedLoginItem
    property bool active: true
    // Whether the Updates page checks the feed when it shows (tests turn it off).
    property bool checksForUpdates: true
    readonly property string uiLanguage: Texts.language
    readonly property Item page: detail.item
    signal sectionRequested(string name)

    function tr(text) { return Texts.localized(text, view.uiLanguage) }

    // The sidebar: the page names looked up, the chosen one tinted with the theme's accent.
    Item {
        id: sidebar
        // Wide enough for the longest page name in the chosen language (margins, row padding and the
        // symbol around it), between 200 and 260.
        readonly property real widestLabel: {
            let widest = 0
            for (const page of view.pages.pages)
                widest = Math.max(widest, sidebarMetrics.advanceWidth(view.tr(page.name)))
            return widest
        }
        width: Math.max(200, Math.min(260, Math.ceil(widestLabel) + 16 + 20 + 26 + 4))
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        clip: true

        FontMetrics {
            id: sidebarMetrics
            font.pixelSize: 13
        }
        VideoAmbientBackground {
            anchors.fill: parent
            animates: true
        }
        ListView {
            id: rows
            objectName: "settingsSidebar"
            anchors.fill: parent
            anchors.margins: 8
            spacing: 2
            model: view.pages.pages
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: view.tr("Settings")
            delegate: AbstractButton {
                id: row
                required property var modelData
                readonly property bool selected: modelData.name === view.section
                objectName: "settingsRow_" + modelData.name
                width: ListView.view.width
                implicitHeight: 30
                leftPadding: 10
                rightPadding: 10
                hoverEnabled: true
                text: view.tr(modelData.name)
                onClicked: view.sectionRequested(modelData.name)
                Accessible.role: Accessible.ListItem
                Accessible.name: text
                Accessible.selected: selected
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    objectName: "settingsRowBackground_" + row.modelData.name
                    radius: 6
                    color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)
                                        : (row.hovered ? Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.06)
                                                       : "transparent")
                }
                contentItem: Row {
                    spacing: 8
                    DownloaderSettingsSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.symbol
                        color: row.selected ? Theme.primaryLabel : Theme.accent
                    }
                    VideoLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.availableWidth - 26
                        text: row.text
                        font.pixelSize: 13
                        color: Theme.primaryLabel
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
    Rectangle {
        id: split
        width: 1
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }

    // The detail: the chosen page, scrolling, over the theme's backdrop.
    Item {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: split.right
        anchors.right: parent.right
        clip: true

        VideoAmbientBackground {
            anchors.fill: parent
            animates: true
        }
        Flickable {
            id: scroller
            objectName: "settingsDetail"
            anchors.fill: parent
            contentWidth: width
            contentHeight: detail.height + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            Loader {
                id: detail
                x: 24
                y: 24
                width: scroller.width - 48
                active: view.active
                // A new page is a new component: leaving a page drops what it kept.
                sourceComponent: {
                    switch (view.pages.detailFor(view.section)) {
                    case "General": return generalPage
                    case "Tavrin Account": return accountPage
                    case "Downloads": return downloadsPage
                    case "Privacy": return privacyPage
                    case "Help & Support": return helpPage
                    case "Add Tools": return toolsPage
                    case "Updates": return updatesPage
                    case "About": return aboutPage
                    default: return null
                    }
                }
                onSourceComponentChanged: scroller.contentY = 0
            }
        }
    }

    Component {
        id: generalPage
        DownloaderGeneralPage {
            objectName: "generalPage"
            downloader: view.downloader
            loginItem: view.loginItem
            pages: view.pages
            uiLanguage: view.uiLanguage
        }
    }
    Component {
        id: accountPage
        VideoCloudAccountPanel {
            objectName: "accountPage"
            cloud: view.downloader ? view.downloader.cloudAccount : null
            lang: view.uiLanguage
            canRedownload: true
            onRedownload: (record) => view.downloader.redownloadCloudRecord(record)
        }
    }
    Component {
        id: downloadsPage
        DownloaderDownloadsPage {
            objectName: "downloadsPage"
            downloader: view.downloader
            pages: view.pages
            uiLanguage: view.uiLanguage
        }
    }
    Component {
        id: privacyPage
        DownloaderPrivacyPage {
            objectName: "privacyPage"
            downloader: view.downloader
            pages: view.pages
            uiLanguage: view.uiLanguage
        }
    }
    Component {
        id: helpPage
        ColumnLayout {
            objectName: "helpPage"
            spacing: 14
            VideoLabel {
                text: view.tr("Help & Support")
                font.pixelSize: 22
                font.bold: true
                color: Theme.primaryLabel
                Accessible.role: Accessible.Heading
            }
            VideoSupportTicketView {
                objectName: "supportTicketView"
                Layout.fillWidth: true
            }
        }
    }
    Component {
        id: toolsPage
        VideoEcosystemView { objectName: "toolsPage" }
    }
    Component {
        id: updatesPage
        VideoReleaseSettings {
            objectName: "updatesPage"
            uiLanguage: view.uiLanguage
            checkWhenShown: view.checksForUpdates
        }
    }
    Component {
        id: aboutPage
        DownloaderAboutPage {
            objectName: "aboutPage"
            pages: view.pages
            uiLanguage: view.uiLanguage
            onSectionRequested: (name) => view.sectionRequested(name)
        }
    }
}
