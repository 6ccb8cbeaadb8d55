import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account
import Tavrin.Main

// "Tavrin Account Settings": the display name, the authenticator (setup with a QR code, codes,
// recovery codes) and e-mail verification codes. A modal sheet of 520 × 620, made fresh for each
// presentation; everything in it, "Done" included, is disabled while one of its requests runs.
Popup {
    id: sheet
    property VideoCloudAccount cloud
    property string lang: Texts.language

    objectName: "securitySheet"
    modal: true
    anchors.centerIn: parent
    width: 520
    height: Math.min(620, parent ? parent.height : 620)
    padding: 20
    closePolicy: Popup.NoAutoClose
    background: Rectangle {
        radius: 12
        color: Theme.raisedBackground
        border.width: 1
        border.color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }

    VideoAccountSecurityState {
        id: security
        cloud: sheet.cloud
        onEmailCodeFocusRequested: Qt.callLater(() => emailCodeField.forceActiveFocus())
    }
    onOpened: {
        security.active = true
        security.loadStatus()
    }
    onClosed: security.active = false

    component Field: VideoAccountField {}
    component Note: VideoLabel {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Theme.secondaryLabel
    }
    component Heading: VideoLabel {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: 15
        font.bold: true
        color: Theme.primaryLabel
    }
    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Qt.rgba(Theme.primaryLabel.r, Theme.primaryLabel.g, Theme.primaryLabel.b, 0.12)
    }
    component Selectable: TextEdit {
        width: parent ? parent.width : 0
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        font.family: "monospace"
        font.pixelSize: 13
        color: Theme.primaryLabel
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    contentItem: Item {
        objectName: "securityContent"
        enabled: !security.busy
        LayoutMirroring.enabled: Texts.rightToLeft
        LayoutMirroring.childrenInherit: true

        Item {
            id: header
            width: parent.width
            height: done.implicitHeight
            VideoLabel {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.localized("Tavrin Account Settings", sheet.lang)
                font.pixelSize: 15
                font.bold: true
                color: Theme.primaryLabel
            }
            VideoPlainButton {
                id: done
                objectName: "securityDone"
                anchors.right: parent.right
                text: Texts.localized("Done", sheet.lang)
                onClicked: sheet.close()
            }
        }

        Flickable {
            id: scroller
            objectName: "securityScroller"
            width: parent.width
            anchors.top: header.bottom
            anchors.topMargin: 14
            anchors.bottom: parent.bottom
            clip: true
            contentHeight: stack.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            Column {
                id: stack
                width: scroller.width - 14
                spacing: 14

                Field {
                    objectName: "securityName"
                    width: parent.width
                    placeholderText: Texts.localized("Display name", sheet.lang)
                    text: security.name
                    onTextEdited: security.name = text
                }
                VideoPlainButton {
                    objectName: "securitySaveProfile"
                    anchors.left: parent.left
                    text: Texts.localized("Save Profile", sheet.lang)
                    onClicked: security.saveProfile()
                }
                Divider {}
                Heading { text: Texts.localized("Two-Step Verification", sheet.lang) }
                Note {
                    objectName: "securityAuthenticatorState"
                    font.pixelSize: 13
                    text: security.enabled ? "Authenticator enabled" : "Authenticator protection is off"
                }
                VideoPlainButton {
                    objectName: "securitySetUp"
                    anchors.left: parent.left
                    visible: !security.enabled && !security.hasSecret
                    text: Texts.localized("Set Up Authenticator", sheet.lang)
                    onClicked: security.setUpAuthenticator()
                }
                VideoQrCode {
                    id: qr
                    objectName: "securityQrCode"
                    anchors.left: parent.left
                    text: security.uri
                    visible: valid
                    width: 200
                    height: 200
                    Accessible.ignored: true
                }
                Note {
                    visible: security.hasSecret
                    font.pixelSize: 13
                    text: Texts.localized("Scan the QR code or enter this setup key in your authenticator.", sheet.lang)
                }
                Selectable {
                    objectName: "securitySetupKey"
                    visible: security.hasSecret
                    text: security.secret
                }
                Field {
                    objectName: "securityCode"
                    visible: security.enabled || security.hasSecret
                    width: parent.width
                    placeholderText: Texts.localized("Authenticator or recovery code", sheet.lang)
                    text: security.code
                    onTextEdited: security.code = text
                }
                Row {
                    visible: security.enabled || security.hasSecret
                    anchors.left: parent.left
                    spacing: 10
                    VideoPlainButton {
                        objectName: "securityConfirm"
                        text: security.hasSecret ? "Confirm Setup" : "Verify Code"
                        onClicked: security.confirmCode()
                    }
                    VideoPlainButton {
                        objectName: "securityTurnOff"
                        visible: security.enabled
                        destructive: true
                        text: Texts.localized("Turn Off", sheet.lang)
                        onClicked: security.disableAuthenticator()
                    }
                }
                Divider {}

                // E-mail verification codes.
                Heading { text: "✉ " + Texts.localized("Email Verification", sheet.lang) }
                Note {
                    objectName: "securityLoginEmail"
                    text: "Login email: " + (sheet.cloud && sheet.cloud.user ? sheet.cloud.user.email : "")
                }
                VideoLabel {
                    text: Texts.localized("Verification Email", sheet.lang)
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.primaryLabel
                }
                Field {
                    objectName: "verificationEmailAddress"
                    width: parent.width
                    enabled: !security.emailEnabled
                    placeholderText: Texts.localized("Enter the email that should receive codes", sheet.lang)
                    text: security.verificationEmail
                    onTextEdited: security.verificationEmail = text
                }
                Note {
                    visible: security.emailEnabled
                    text: Texts.localized("To change this address, verify your current security method, turn off email verification, then verify the new address.", sheet.lang)
                }
                Note {
                    objectName: "securityEmailState"
                    font.pixelSize: 13
                    color: Theme.primaryLabel
                    text: security.emailEnabled ? "Email verification is enabled" : "Email verification is off"
                }
                Note {
                    text: Texts.localized("Codes expire in 30 minutes and can be used once. The address above becomes active only after you verify its code. Your login email stays unchanged.", sheet.lang)
                }
                Note {
                    objectName: "securityDeliveryNotice"
                    visible: !security.emailConfigured
                    text: Texts.localized("Email delivery is awaiting verified sender setup. Authenticator and recovery codes remain available.", sheet.lang)
                }
                VideoPlainButton {
                    objectName: "securitySendEmail"
                    anchors.left: parent.left
                    enabled: security.emailConfigured
                    text: security.emailPending ? "Resend Email Code"
                                                : (security.emailEnabled ? "Send Email Code" : "Send Verification Code")
                    onClicked: security.sendEmailCode()
                }
                Column {
                    objectName: "securityEmailCodeEntry"
                    visible: security.emailPending || security.emailEnabled
                    width: parent.width
                    spacing: 6
                    VideoLabel {
                        text: Texts.localized("Verification code from your email", sheet.lang)
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.primaryLabel
                    }
                    Field {
                        id: emailCodeField
                        objectName: "emailVerificationCode"
                        width: parent.width
                        placeholderText: Texts.localized("Enter 6-digit verification code", sheet.lang)
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: security.emailCode
                        onTextEdited: {
                            security.emailCode = text
                            if (text !== security.emailCode)
                                text = security.emailCode
                        }
                    }
                    Note { text: Texts.localized("Enter exactly 6 digits from the latest email.", sheet.lang) }
                    Row {
                        spacing: 10
                        VideoPlainButton {
                            objectName: "securityVerifyEmail"
                            enabled: security.emailCode.length === 6
                            text: Texts.localized("Verify Email Code", sheet.lang)
                            onClicked: security.confirmEmailCode()
                        }
                        VideoPlainButton {
                            objectName: "securityDisableEmail"
                            visible: security.emailEnabled
                            destructive: true
                            text: Texts.localized("Turn Off Email Verification", sheet.lang)
                            onClicked: security.disableEmailVerification()
                        }
                    }
                }

                Column {
                    visible: security.recovery.length > 0
                    width: parent.width
                    spacing: 6
                    Heading { text: Texts.localized("Recovery Codes", sheet.lang) }
                    Selectable {
                        objectName: "securityRecoveryCodes"
                        text: security.recovery.join("\n")
                    }
                }
                Note {
                    objectName: "securityMessage"
                    font.pixelSize: 13
                    text: security.message
                }
                Note {
                    text: Texts.localized("Authenticator codes work worldwide without delivery charges. SMS and WhatsApp verification are unavailable on the free plan.", sheet.lang)
                }
                VideoAccountLink {
                    objectName: "securityManageLink"
                    anchors.left: parent.left
                    text: Texts.localized("Manage Account on " + CloudTexts.siteName, sheet.lang)
                    onClicked: manage.openAccountPage("/account/security")
                    VideoCloudAccountPanelState {
                        id: manage
                        cloud: sheet.cloud
                    }
                }
            }
        }
    }
}
