#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the clipboard checks read: a counter that changes whenever the clipboard does, and its text.
class VideoPasteboard {
public:
    virtual ~VideoPasteboard() = default;
    virtual qint64 changeCount() const = 0;
    virtual std::optional<QString> string() const = 0;

    // The desktop clipboard (QClipboard). Without a QGuiApplication it is always empty.
    static VideoPasteboard &general();
};

// QClipboard has no change count of its own: this one counts its change signals.
class VideoClipboardPasteboard final : public QObject, public VideoPasteboard {
    Q_OBJECT

public:
    explicit VideoClipboardPasteboard(QObject *parent = nullptr);
    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override;

private:
    qint64 m_changeCount = 0;
};
