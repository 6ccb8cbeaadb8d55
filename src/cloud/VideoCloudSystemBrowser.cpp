/*
 * Opens a link in the default browser while a temporary message handler drops log lines that
 * contain it. openInSystemBrowser fills the hidden texts, installs the filter, opens the link and
 * then puts the earlier handler back. The mutex guards the texts and the handler pointer, since
 * other threads may log meanwhile.
 */
#include "VideoCloudSystemBrowser.h"

#include <QDesktopServices>
#include <QMutex>

namespace {

QMutex filterMutex;
QtMessageHandler previousHandler = nullptr;
QStringList hiddenTexts; // guarded by filterMutex

void withoutLink(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler next;
    {
        QMutexLocker lock(&filterMutex);
        for (const QString &hidden : std::as_const(hiddenTexts)) {
            if (message.contains(hidden))
                return;
        }
        // Copied so that the earlier handler runs after the mutex is released and slow output does
        // not hold it.
        next = previousHandler;
    }
    if (next)
        next(type, context, message);
}

} // namespace

bool openInSystemBrowser(const QUrl &link)
{
    {
        QMutexLocker lock(&filterMutex);
        // Whatever form Qt prints the link in, the query (or, without one, the link) is in the line.
        hiddenTexts.clear();
        for (const QString &form : {link.query(QUrl::FullyEncoded), link.query(QUrl::FullyDecoded),
                                    link.toString(QUrl::FullyEncoded), link.toString()}) {
            // An empty text is contained in every message and would silence the whole log.
            if (!form.isEmpty())
                hiddenTexts.append(form);
        }
    }
    const QtMessageHandler previous = qInstallMessageHandler(withoutLink);
    {
        QMutexLocker lock(&filterMutex);
        previousHandler = previous;
    }
    const bool opened = QDesktopServices::openUrl(link);
    qInstallMessageHandler(previous);
    QMutexLocker lock(&filterMutex);
    hiddenTexts.clear();
    previousHandler = nullptr;
    return opened;
}
