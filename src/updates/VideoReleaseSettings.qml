import QtQuick
import QtQuick.Layouts
import Tavrin.Common
import Tavrin.Updates

// The "Updates" page: the running version, a check of the release feed and, when a newer release
// exists, its download and installation. The page owns its checker; a new page gets a new one.
Item {
    id: page
    property string uiLanguage: Texts.language
    property VideoReleaseChecker checker: VideoReleaseChecker {}
    // Whether showing the page checks the feed at once (the settings window keeps this on).
    property bool checkWhenShown: true
    readonly property bool busy: checker.checking || checker.installing

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40

    function startCheckIfShown() {
        if (checkWhenShown && visible)
            checker.check()
    }
    Component.onCompleted: startCheckIfShown()
    onVisibleChanged: startCheckIfShown()

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14

        VideoLabel {
            objectName: "updatesTitle"
            text: Texts.localized("Updates", page.uiLanguage)
            font.pixelSize: 22
            font.bold: true
            color: Theme.primaryLabel
            Accessible.role: Accessible.Heading
        }
        VideoLabel {
            objectName: "runningVersion"
            text: Texts.localized("Version", page.uiLanguage) + " " + page.checker.runningVersion
            font.pixelSize: 13
            color: Theme.primaryLabel
        }
        VideoUpdatesButton {
            objectName: "checkButton"
            text: Texts.localized("Check for Updates", page.uiLanguage)
            enabled: !page.busy
            onClicked: page.checker.check()
        }
        VideoUpdatesSpinner {
            objectName: "progress"
            visible: page.busy
            // The message beside it says what runs.
            Accessible.ignored: true
        }
        VideoLabel {
            objectName: "message"
            visible: page.checker.message !== ""
            Layout.fillWidth: true
            text: page.checker.message
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.secondaryLabel
        }
        VideoUpdatesButton {
            objectName: "downloadButton"
            visible: page.checker.hasLatest
            prominent: true
            text: Texts.localized("Download Update", page.uiLanguage)
            enabled: !page.checker.installing
            onClicked: page.checker.install()
        }
        TextEdit {
            objectName: "digest"
            visible: page.checker.hasLatest
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            text: "SHA-256 " + page.checker.latestSha256
            font.family: "monospace"
            font.pixelSize: 11
            color: Theme.secondaryLabel
            selectionColor: Theme.accent
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
