// The link field's change hook, the size-estimate reset, and the clipboard: automatic pasting of a
// copied link, the offered link, the Paste command and links handed over by the in-app browser.
#include "VideoDownloaderModel.h"

#include "VideoLinks.h"
#include "VideoPasteboard.h"

void VideoDownloaderModel::setUrl(const QString &url)
{
    const QString old = m_url;
    assign(m_url, url, &VideoDownloaderModel::urlChanged);
    urlDidChange(old);
}

void VideoDownloaderModel::urlDidChange(const QString &old)
{
    if (linkURL(old) == linkURL(m_url))
        return;
    resetFormatEstimate();
    loadPreview(false, false);
}

void VideoDownloaderModel::resetFormatEstimate()
{
    if (m_formatEstimateTask)
        m_formatEstimateTask->cancel();
    m_formatEstimateTask.reset();
    m_formatEstimateRequest = QUuid::createUuid();
    setFormatEstimate(std::nullopt);
    setFormatEstimateLoading(false);
    setFormatEstimateProgress(QString());
    setFormatEstimateStatus(isLinkFieldEmpty() ? EmptyLinkEstimateStatus : LinkEstimateStatus);
}

bool VideoDownloaderModel::isLinkFieldEmpty() const
{
    return m_url.trimmed().isEmpty();
}

void VideoDownloaderModel::setGeneralPasteboard(const VideoPasteboard *pasteboard)
{
    m_generalPasteboard = pasteboard;
}

void VideoDownloaderModel::checkClipboardForLink(bool onlyIntoEmptyField)
{
    checkClipboardForLink(m_generalPasteboard ? *m_generalPasteboard : VideoPasteboard::general(), onlyIntoEmptyField);
}

void VideoDownloaderModel::checkClipboardForLink(const VideoPasteboard &pasteboard, bool onlyIntoEmptyField)
{
    const qint64 change = pasteboard.changeCount();
    if (m_lastClipboardChange == change)
        return;
    m_lastClipboardChange = change;

    const std::optional<QUrl> link = firstSupportedLink(pasteboard.string(), m_url);
    if (!link) {
        setClipboardLink(QUrl());
        return;
    }
    const QString text = absoluteText(*link);
    if (m_lastAutoPastedClipboard && *m_lastAutoPastedClipboard == std::pair(change, text))
        return;
    if (!m_autoPaste || (onlyIntoEmptyField && !isLinkFieldEmpty())) {
        setClipboardLink(*link);
        return;
    }
    m_lastAutoPastedClipboard = std::pair(change, text);
    setClipboardLink(QUrl());
    setUrl(text);
}

void VideoDownloaderModel::useClipboardLink()
{
    if (m_clipboardLink.isEmpty())
        return;
    const QString text = absoluteText(m_clipboardLink);
    setClipboardLink(QUrl());
    setUrl(text);
}

void VideoDownloaderModel::acceptBrowserLink(const QUrl &url)
{
    const std::optional<QUrl> link = firstSupportedLink(absoluteText(url), m_url);
    if (link && isSingleVideoPage(*link))
        setUrl(absoluteText(*link));
}

void VideoDownloaderModel::pasteLinkFromClipboard()
{
    const VideoPasteboard &pasteboard = m_generalPasteboard ? *m_generalPasteboard : VideoPasteboard::general();
    const std::optional<QString> text = pasteboard.string();
    std::optional<QUrl> link;
    if (text) {
        link = linkURL(*text);
        if (!link)
            link = firstSupportedLink(text);
    }
    if (!link) {
        presentIssue(QStringLiteral("Invalid Video Link"),
                     QStringLiteral("Copy a complete HTTP or HTTPS video link to the clipboard."));
        return;
    }
    setUrl(absoluteText(*link));
    loadPreview(true, false);
}
