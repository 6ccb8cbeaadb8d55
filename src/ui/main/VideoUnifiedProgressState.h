#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "VideoDownloaderModel.h"

// The figures of the live progress card of one model (the shared one or a worker copy): percent, rate,
// bar fraction, bytes line and status, recomputed when the model publishes a change. Read-only.
class VideoUnifiedProgressState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoDownloaderModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool hasFraction READ hasFraction NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool completed READ completed NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(bool showsRate READ showsRate NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(bool showsWave READ showsWave NOTIFY changed)
    Q_PROPERTY(QString bytesText READ bytesText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    explicit VideoUnifiedProgressState(QObject *parent = nullptr);

    VideoDownloaderModel *model() const { return m_model; }
    void setModel(VideoDownloaderModel *model);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);

    bool hasFraction() const;
    double fraction() const;
    bool completed() const;
    QString percentText() const;
    bool showsRate() const;
    QString rateText() const;
    bool showsWave() const;
    QString bytesText() const;
    QString statusText() const;

signals:
    void modelChanged();
    void languageChanged();
    void changed();

private:
    QPointer<VideoDownloaderModel> m_model;
    QString m_language = QStringLiteral("system");
    QList<QMetaObject::Connection> m_connections;
};
