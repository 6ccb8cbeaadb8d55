/*
 * Holds the shown state of one download and signals a field only when its value changes, so
 * repeated reports cause no needless updates. markDownloading fixes the start that updateElapsed
 * measures from, updateProgress moves the figures while data flows, and finish settles them.
 * Without a start, the elapsed time stays 0.
 */
#include "BrowserDownloadStatus.h"

#include "VideoOverallProgress.h"

#include <algorithm>
#include <limits>

BrowserDownloadStatus::BrowserDownloadStatus(QObject *parent) : QObject(parent) {}

void BrowserDownloadStatus::setTelemetry(const VideoTransferTelemetry &telemetry)
{
    if (m_telemetry == telemetry)
        return;
    m_telemetry = telemetry;
    emit telemetryChanged();
}

void BrowserDownloadStatus::setFraction(std::optional<double> fraction)
{
    if (m_fraction == fraction)
        return;
    m_fraction = fraction;
    emit fractionChanged();
}

void BrowserDownloadStatus::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void BrowserDownloadStatus::markDownloading(Clock::time_point now)
{
    if (!m_startedAt)
        m_startedAt = now;
    setMessage(QStringLiteral("Downloading"));
}

void BrowserDownloadStatus::updateMetadata(const std::optional<QString> &title, const std::optional<QUrl> &thumbnail,
                                           std::optional<double> duration)
{
    if (title && !title->isEmpty() && *title != m_title) {
        m_title = *title;
        emit titleChanged();
    }
    if (thumbnail && *thumbnail != m_thumbnail) {
        m_thumbnail = *thumbnail;
        emit thumbnailChanged();
    }
    if (duration && duration != m_duration) {
        m_duration = duration;
        emit durationChanged();
    }
}

void BrowserDownloadStatus::updateProgress(const VideoOverallProgress &progress,
                                           const VideoTransferTelemetry &telemetry)
{
    setTelemetry(telemetry);
    const std::optional<double> shown = progress.fraction();
    // A fraction above 0 stays on display when the share becomes unknown later.
    if (!shown) {
        // Bytes arrive but their share is unknown: switch from 0% to an indeterminate display.
        if (m_fraction == 0.0 && telemetry.downloaded > 0)
            setFraction(std::nullopt);
        return;
    }
    // From 0.5, a report of 0.3 keeps 0.5 and a report of 1.0 gives 0.99. After an indeterminate
    // phase the fraction starts again from the reported value.
    setFraction(std::max(m_fraction.value_or(0), std::min(*shown, 0.99)));
}

void BrowserDownloadStatus::updateElapsed(Clock::time_point now)
{
    if (!m_startedAt)
        return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *m_startedAt).count();
    // Clamped before the cast: a `now` earlier than the start gives 0, and a huge span cannot
    // overflow int.
    const int elapsed = int(std::clamp<qint64>(seconds, 0, std::numeric_limits<int>::max()));
    if (elapsed == m_elapsed)
        return;
    m_elapsed = elapsed;
    emit elapsedChanged();
}

void BrowserDownloadStatus::finish(const QString &message, std::optional<qint64> bytes, Clock::time_point now)
{
    updateElapsed(now);
    setMessage(message);
    VideoTransferTelemetry figures = m_telemetry;
    // Nothing flows after the end, so the last speed is dropped. Without a byte count the other
    // figures and the fraction stay where they were.
    figures.speed.reset();
    if (bytes)
        figures = {double(*bytes), double(*bytes), std::nullopt, false};
    setTelemetry(figures);
    if (bytes)
        setFraction(1.0);
}
