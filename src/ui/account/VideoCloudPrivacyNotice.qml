import QtQuick
import QtQuick.Controls.Basic
import Tavrin.Common
import Tavrin.Account
import Tavrin.Main

// What cloud sync keeps and sends, for the Privacy settings page, with a link to the full notice.
Column {
    id: notice
    property string lang: Texts.language
    spacing: 10
    width: 560

    VideoLabel {
        objectName: "privacyNoticeLocal"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.primaryLabel
        text: Texts.localized("Without Tavrin Account sign-in, download history, preferences and thumbnail caches stay on your computer. Signing in enables optional metadata-only cloud history for new downloads: title, source URL, thumbnail URL, format, byte size and date. Media files, local file paths, passwords and social-site cookies are never uploaded by sync.", notice.lang)
    }
    VideoLabel {
        objectName: "privacyNoticeCloud"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.primaryLabel
        text: Texts.localized("Cloud metadata is private to your account. Signing out stops sync and hides cached cloud items. Pending items remain on this computer, separated by account, for the same account to resume later. The session token is encrypted locally using a device-bound key. Authentication uses " + CloudTexts.siteName + " and Firebase; sync uses " + CloudTexts.siteName + ". Cloud-only history cannot play media files that are not on this computer.", notice.lang)
    }
    VideoAccountLink {
        objectName: "privacyNoticeLink"
        anchors.left: parent.left
        text: Texts.localized("Cloud Sync Privacy", notice.lang)
        onClicked: pages.openAccountPage("/downloader-privacy")
        VideoCloudAccountPanelState { id: pages }
    }
}
