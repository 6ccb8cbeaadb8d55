/*
 * Reads the desktop clipboard's text and counts its change signals, so that callers can notice a
 * change by comparing counts.
 */
#include "VideoPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

VideoClipboardPasteboard::VideoClipboardPasteboard(QObject *parent) : QObject(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app->clipboard(), &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

std::optional<QString> VideoClipboardPasteboard::string() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

// The first call must come after the application object exists, because the clipboard signal is
// connected only in the constructor.
VideoPasteboard &VideoPasteboard::general()
{
    // Lives as long as the application object, whose clipboard it watches.
    static auto *pasteboard = new VideoClipboardPasteboard(QCoreApplication::instance());
    return *pasteboard;
}
