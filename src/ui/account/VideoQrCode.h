#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// A QR code (error correction M) of a text, drawn as dark modules on white with the standard quiet zone
// of four modules, so that it scans on dark themes too; each module a sharp square. The text is held in
// memory only (a setup link must never become an image URL, which warnings and caches would keep).
class VideoQrCode : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Whether the text could be encoded; without it nothing is drawn.
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged)

public:
    explicit VideoQrCode(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool valid() const { return !m_image.isNull(); }

    // One pixel per module, quiet zone included; null when the text is empty or too long to encode.
    static QImage image(const QString &text);

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    QImage m_image;
};
