#pragma once

#include "VideoTransferTelemetry.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <optional>

struct VideoOverallProgress;

// The state of a download started from a page of the in-app browser, shown in the browser window.
// Main thread only. A job that carries one may use the approximate stream sizes yt-dlp reports.
class BrowserDownloadStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QUrl thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(QVariant duration READ durationValue NOTIFY durationChanged)
    Q_PROPERTY(VideoTransferTelemetry telemetry READ telemetry WRITE setTelemetry NOTIFY telemetryChanged)
    // Undefined while the download runs with an amount that is not known.
    Q_PROPERTY(QVariant fraction READ fractionValue NOTIFY fractionChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(int elapsed READ elapsed NOTIFY elapsedChanged)

public:
    using Clock = std::chrono::steady_clock;

    explicit BrowserDownloadStatus(QObject *parent = nullptr);

    QString title() const { return m_title; }
    QUrl thumbnail() const { return m_thumbnail; }
    std::optional<double> duration() const { return m_duration; }
    VideoTransferTelemetry telemetry() const { return m_telemetry; }
    std::optional<double> fraction() const { return m_fraction; }
    QString message() const { return m_message; }
    int elapsed() const { return m_elapsed; }
    std::optional<Clock::time_point> startedAt() const { return m_startedAt; }

    void setTelemetry(const VideoTransferTelemetry &telemetry);

    // The queue started the job. A second call keeps the first start.
    void markDownloading(Clock::time_point now = Clock::now());
    // Absent or empty values leave the fields as they are.
    void updateMetadata(const std::optional<QString> &title, const std::optional<QUrl> &thumbnail,
                        std::optional<double> duration);
    // The shown fraction never decreases and stays below 1 until finish().
    void updateProgress(const VideoOverallProgress &progress, const VideoTransferTelemetry &telemetry);
    void updateElapsed(Clock::time_point now = Clock::now());
    // The run ended; with a byte count the figures become exact and the fraction 1.
    void finish(const QString &message, std::optional<qint64> bytes = std::nullopt,
                Clock::time_point now = Clock::now());

signals:
    void titleChanged();
    void thumbnailChanged();
    void durationChanged();
    void telemetryChanged();
    void fractionChanged();
    void messageChanged();
    void elapsedChanged();

private:
    QVariant durationValue() const { return m_duration ? QVariant(*m_duration) : QVariant(); }
    QVariant fractionValue() const { return m_fraction ? QVariant(*m_fraction) : QVariant(); }
    void setFraction(std::optional<double> fraction);
    void setMessage(const QString &message);

    QString m_title = QStringLiteral("Preparing download\u2026");
    QUrl m_thumbnail;
    std::optional<double> m_duration;
    VideoTransferTelemetry m_telemetry;
    std::optional<double> m_fraction = 0.0;
    QString m_message = QStringLiteral("Queued");
    int m_elapsed = 0;
    std::optional<Clock::time_point> m_startedAt;
};
