import QtQuick
import QtQuick.Layouts
import Tavrin.Common
import Tavrin.Updates

// The "Add Tools" page: the maker's other desktop applications, each launched when installed in the
// install root, else presented on the maker's apps page. A failure stays under the list.
Item {
    id: page
    property VideoEcosystemPanel panel: VideoEcosystemPanel {}

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40
    onVisibleChanged: if (visible) panel.refresh()

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        VideoLabel {
            text: "Tavrin Apps"
            font.pixelSize: 22
            font.bold: true
            color: Theme.primaryLabel
            Accessible.role: Accessible.Heading
        }
        Repeater {
            model: page.panel.apps
            delegate: Rectangle {
                required property var modelData
                objectName: "app:" + modelData.name
                Layout.fillWidth: true
                implicitHeight: row.implicitHeight + 24
                radius: 12
                color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.07)
                border.width: 1
                border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.10)

                RowLayout {
                    id: row
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Item {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 28
                        VideoEcosystemIcon {
                            anchors.centerIn: parent
                            width: 26
                            height: 26
                            symbol: modelData.symbol
                        }
                    }
                    VideoLabel {
                        text: modelData.name
                                    font.pixelSize: 15
                        font.bold: true
                        color: Theme.primaryLabel
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                    }
                    VideoUpdatesButton {
                        objectName: "action:" + modelData.name
                        text: modelData.buttonTitle
                        Accessible.description: modelData.name
                        onClicked: page.panel.activate(modelData.name)
                    }
                }
            }
        }
        VideoLabel {
            objectName: "error"
            visible: page.panel.error !== ""
            Layout.fillWidth: true
            text: page.panel.error
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#ff453a"
            Accessible.role: Accessible.AlertMessage
        }
    }
}
