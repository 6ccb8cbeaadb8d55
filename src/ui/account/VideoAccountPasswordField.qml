import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account

// The password entry: masked or plain, with an eye button that switches and keeps the focus in the
// entry. The text and the choice belong to the form state; emptying the text masks it again there.
Item {
    id: field
    required property VideoCloudAccountPanelState form
    property string lang: Texts.language
    signal submitted()

    implicitHeight: row.implicitHeight + 10
    implicitWidth: 260

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.045)
        border.width: 1
        border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.2)
    }
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 8
        width: parent.width - 16
        spacing: 8
        TextField {
            id: entry
            objectName: field.form.passwordVisible ? "tavrin.account.password.visible" : "tavrin.account.password.hidden"
            width: row.width - toggle.width - row.spacing
            text: field.form.password
            onTextEdited: field.form.password = text
            echoMode: field.form.passwordVisible ? TextInput.Normal : TextInput.Password
            placeholderText: Texts.localized("Password", field.lang)
            placeholderTextColor: Theme.secondaryLabel
            color: Theme.primaryLabel
            font.pixelSize: 13
            padding: 0
            background: null
            Accessible.name: Texts.localized("Password", field.lang)
            Keys.onReturnPressed: field.submitted()
            Keys.onEnterPressed: field.submitted()
        }
        Button {
            id: toggle
            objectName: "tavrin.account.password.toggle"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 18
            padding: 0
            background: null
            readonly property string help: field.form.passwordVisible ? Texts.localized("Hide Password", field.lang)
                                                                      : Texts.localized("Show Password", field.lang)
            // An eye ("Show Password"); struck through while the text shows ("Hide Password").
            contentItem: Item {
                Accessible.ignored: true
                Rectangle {
                    anchors.centerIn: parent
                    width: 16
                    height: 10
                    radius: 5
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.secondaryLabel
                    Rectangle {
                        anchors.centerIn: parent
                        width: 5
                        height: 5
                        radius: 2.5
                        color: Theme.secondaryLabel
                    }
                }
                Rectangle {
                    objectName: "passwordToggleStrike"
                    visible: field.form.passwordVisible
                    anchors.centerIn: parent
                    width: 20
                    height: 1.5
                    rotation: -35
                    color: Theme.secondaryLabel
                }
            }
            hoverEnabled: true
            VideoToolTip {
                visible: toggle.hovered
                text: toggle.help
            }
            Accessible.name: help
            Accessible.onPressAction: clicked()
            onClicked: {
                field.form.passwordVisible = !field.form.passwordVisible
                entry.forceActiveFocus()
            }
        }
    }
}
