import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Templates as T
import Tavrin.Common
import Tavrin.Support

// The "Help & Support" content of the settings: the support chat button, the support form with photo
// attachments, and the tickets already sent. It owns its model, made over the application's settings.
Item {
    id: view
    readonly property string language: Texts.language
    property alias model: ticketModel
    property bool confirmClearHistory: false
    // Room around the content; the settings page that hosts the view brings its own.
    property real margins: 0

    function tr(text) { return Texts.localized(text, view.language) }

    implicitHeight: content.implicitHeight + 2 * margins

    VideoSupportTicketModel { id: ticketModel }

    Column {
        id: content
        x: view.margins
        y: view.margins
        width: view.width - 2 * view.margins
        spacing: 18

        // The chat stays reachable while a ticket is being sent.
        VideoSupportButton {
            id: chatButton
            objectName: "chatButton"
            anchors.left: parent.left
            text: "WhatsApp"
            glyph: "💬"
            prominent: true
            large: true
            tint: "#25a244"
            onClicked: ticketModel.openSupportChat()
            VideoToolTip {
                visible: parent.hovered
                text: ticketModel.chatURL
            }
        }

        // "Support & Bug Report": the whole form, history included, waits while a ticket is sent.
        Rectangle {
            id: groupBox
            objectName: "supportForm"
            width: parent.width
            height: groupTitle.height + 8 + formFrame.height
            color: "transparent"

            Text {
                id: groupTitle
                text: view.tr("Support & Bug Report")
                color: Theme.primaryLabel
                font.pixelSize: 13
                font.weight: Font.DemiBold
                width: parent.width
                horizontalAlignment: Text.AlignLeft
            }
            Rectangle {
                id: formFrame
                y: groupTitle.height + 8
                width: parent.width
                height: form.implicitHeight + 20
                radius: 8
                color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.04)
                border.width: 1
                border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.1)

                Column {
                    id: form
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 14
                    enabled: !ticketModel.sending

                    VideoSupportFieldRow {
                        objectName: "nameRow"
                        width: parent.width
                        label: view.tr("Your Name")
                        field.objectName: "nameField"
                        text: ticketModel.name
                        onEdited: (text) => ticketModel.name = text
                    }

                    Column {
                        width: parent.width
                        spacing: 6
                        Text {
                            text: view.tr("Problem Title / Topic")
                            color: Theme.primaryLabel
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                        }
                        Row {
                            anchors.left: parent.left
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: view.tr("Topic")
                                color: Theme.secondaryLabel
                                font.pixelSize: 13
                                Accessible.ignored: true
                            }
                            ComboBox {
                                id: topicPicker
                                objectName: "topicPicker"
                                width: Math.min(Math.max(implicitWidth, 240), form.width - 60)
                                model: ticketModel.topics
                                displayText: view.tr(ticketModel.topic)
                                currentIndex: ticketModel.topics.indexOf(ticketModel.topic)
                                onActivated: (index) => ticketModel.topic = ticketModel.topics[index]
                                delegate: ItemDelegate {
                                    required property string modelData
                                    required property int index
                                    width: topicPicker.width
                                    text: view.tr(modelData)
                                    highlighted: topicPicker.highlightedIndex === index
                                }
                                palette.button: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.09)
                                palette.buttonText: Theme.primaryLabel
                                palette.window: Theme.raisedBackground
                                palette.windowText: Theme.primaryLabel
                                palette.base: Theme.raisedBackground
                                palette.text: Theme.primaryLabel
                                palette.highlight: Theme.accent
                                palette.highlightedText: "white"
                                Accessible.name: view.tr("Topic")
                                Accessible.onPressAction: topicPicker.popup.open()
                            }
                        }
                        VideoSupportTextField {
                            objectName: "customTitleField"
                            width: parent.width
                            placeholderText: view.tr("Custom problem title (optional unless Other / Custom)")
                            text: ticketModel.customTitle
                            onTextEdited: ticketModel.customTitle = text
                            Accessible.name: placeholderText
                        }
                    }

                    Text {
                        text: view.tr("Problem Description")
                        color: Theme.primaryLabel
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                    }
                    Rectangle {
                        width: parent.width
                        height: 120
                        radius: 5
                        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.03)
                        border.width: 1
                        border.color: Qt.rgba(Theme.secondaryLabel.r, Theme.secondaryLabel.g, Theme.secondaryLabel.b, 0.3)
                        ScrollView {
                            anchors.fill: parent
                            anchors.margins: 1
                            TextArea {
                                id: detailsEditor
                                objectName: "detailsEditor"
                                text: ticketModel.details
                                onTextChanged: if (text !== ticketModel.details) ticketModel.details = text
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                color: Theme.primaryLabel
                                selectByMouse: true
                                font.pixelSize: 13
                                background: null
                                horizontalAlignment: TextEdit.AlignLeft
                                Accessible.name: view.tr("Problem Description")
                            }
                        }
                    }

                    VideoSupportFieldRow {
                        width: parent.width
                        label: view.tr("Your Email")
                        field.objectName: "emailField"
                        text: ticketModel.email
                        onEdited: (text) => ticketModel.email = text
                    }
                    Text {
                        objectName: "emailHint"
                        visible: ticketModel.emailHint
                        text: view.tr("Enter a valid reply email address.")
                        color: "#ff9f0a"
                        font.pixelSize: 11
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                    }

                    VideoSupportButton {
                        objectName: "attachButton"
                        anchors.left: parent.left
                        text: view.tr("Attach Photos")
                        glyph: "🖼"
                        enabled: !ticketModel.checkingPhotos
                        onClicked: photoDialog.open()
                    }
                    Text {
                        text: view.tr("Up to 3 photos · PNG, JPG, JPEG or WebP · 5 MB each")
                        color: Theme.secondaryLabel
                        font.pixelSize: 11
                        width: parent.width
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    Row {
                        objectName: "photoRow"
                        anchors.left: parent.left
                        visible: ticketModel.photos.length > 0
                        spacing: 12
                        topPadding: 6
                        Repeater {
                            model: ticketModel.photos
                            delegate: VideoSupportPhotoTile {
                                required property var modelData
                                photo: modelData
                                language: view.language
                                onRemoveRequested: (id) => ticketModel.removePhoto(id)
                            }
                        }
                    }

                    TextEdit {
                        objectName: "warningLine"
                        visible: ticketModel.warning !== ""
                        width: parent.width
                        text: view.tr(ticketModel.warning)
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: "#ff9f0a"
                        selectionColor: Theme.accent
                        font.pixelSize: 12
                        horizontalAlignment: TextEdit.AlignLeft
                    }
                    Text {
                        objectName: "statusLine"
                        visible: ticketModel.status !== ""
                        width: parent.width
                        text: view.tr(ticketModel.status)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.secondaryLabel
                        font.pixelSize: 12
                        horizontalAlignment: Text.AlignLeft
                    }

                    Row {
                        anchors.left: parent.left
                        spacing: 10
                        VideoSupportButton {
                            id: sendButton
                            objectName: "sendButton"
                            text: ticketModel.sending ? view.tr("Sending…") : view.tr("Send")
                            glyph: "➤"
                            prominent: true
                            enabled: !ticketModel.sending && !ticketModel.checkingPhotos
                            onClicked: ticketModel.submit()
                        }
                        // A small turning arc while the ticket is on its way.
                        Text {
                            objectName: "sendingSpinner"
                            anchors.verticalCenter: sendButton.verticalCenter
                            visible: ticketModel.sending
                            text: "◠"
                            color: Theme.primaryLabel
                            font.pixelSize: 18
                            font.bold: true
                            Accessible.role: Accessible.Animation
                            Accessible.name: view.tr("Sending…")
                            RotationAnimator on rotation {
                                from: 0
                                to: 360
                                duration: 900
                                loops: Animation.Infinite
                                running: ticketModel.sending && !Theme.reduceMotion
                            }
                        }
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
                    }

                    Item {
                        width: parent.width
                        height: Math.max(historyTitle.implicitHeight, clearButton.visible ? clearButton.height : 0)
                        Text {
                            id: historyTitle
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.tr("Sent History")
                            color: Theme.primaryLabel
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        VideoSupportButton {
                            id: clearButton
                            objectName: "clearHistoryButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !ticketModel.historyEmpty
                            text: view.tr("Clear History")
                            destructive: true
                            borderless: true
                            onClicked: view.confirmClearHistory = true
                        }
                    }

                    Text {
                        objectName: "emptyHistory"
                        visible: ticketModel.historyEmpty
                        text: view.tr("No support messages sent yet.")
                        color: Theme.secondaryLabel
                        font.pixelSize: 12
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                    }
                    Column {
                        objectName: "historyList"
                        visible: !ticketModel.historyEmpty
                        width: parent.width
                        spacing: 14
                        Repeater {
                            model: ticketModel.sentHistory
                            delegate: VideoSupportTicketRow {
                                width: form.width
                                language: view.language
                                model: ticketModel
                            }
                        }
                    }
                }
            }
        }

    }

    FileDialog {
        id: photoDialog
        objectName: "photoDialog"
        title: view.tr("Attach Photos")
        acceptLabel: view.tr("Attach Photos")
        fileMode: FileDialog.OpenFiles
        modality: Qt.NonModal
        nameFilters: [view.tr("Images") + " (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP)"]
        onAccepted: ticketModel.attachPhotos(selectedFiles)
    }

    Dialog {
        id: clearDialog
        objectName: "clearHistoryDialog"
        anchors.centerIn: parent
        width: Math.max(280, Math.min(view.width - 40, 420))
        modal: true
        visible: view.confirmClearHistory
        title: view.tr("Clear sent support history?")
        palette.window: Theme.raisedBackground
        palette.windowText: Theme.primaryLabel
        palette.base: Theme.baseBackground
        palette.text: Theme.primaryLabel
        onClosed: view.confirmClearHistory = false
        contentItem: Text {
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            color: Theme.primaryLabel
            // Filled only while shown: a wrapped text measured before the dialog has its width loops.
            text: !clearDialog.visible ? "" : view.tr("This removes local history only. Account-synced tickets can be restored on the next sync; submitted tickets are kept by support.")
        }
        footer: DialogButtonBox {
            VideoSupportButton {
                objectName: "confirmClearButton"
                text: view.tr("Clear History")
                destructive: true
                onClicked: {
                    ticketModel.clearSentHistory()
                    clearDialog.close()
                }
            }
            VideoSupportButton {
                objectName: "cancelClearButton"
                text: view.tr("Cancel")
                onClicked: clearDialog.close()
            }
        }
    }
}
