#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// What a progress row shows for one transfer, one playlist track or a whole playlist.
struct VideoTransferTelemetry {
    Q_GADGET
    Q_PROPERTY(double downloaded MEMBER downloaded)
    Q_PROPERTY(QVariant total READ totalValue)
    Q_PROPERTY(QVariant speed READ speedValue)
    Q_PROPERTY(bool approximate MEMBER approximate)
    Q_PROPERTY(QString progressText READ progressText)

public:
    double downloaded = 0;
    std::optional<double> total;
    std::optional<double> speed; // bytes per second
    bool approximate = false;    // the total is an estimate

    // Seconds left at the current speed; 0 once nothing is left, none without a usable total or speed.
    std::optional<double> etaSeconds() const;
    // "12.3 MB / ≈ 45.0 MB (32.7 MB left) · 1.5 MB/s · ~22s left"
    QString progressText() const;

    QVariant totalValue() const { return total ? QVariant(*total) : QVariant(); }
    QVariant speedValue() const { return speed ? QVariant(*speed) : QVariant(); }

    bool operator==(const VideoTransferTelemetry &) const = default;
};

// Sizes and speeds in decimal megabytes, always with a decimal point whatever the user's locale.
QString megabytesText(double bytes);
// "~42s left", "~1m 5s left", "~2h 5m left" or "ETA unavailable".
QString etaText(std::optional<double> seconds);
