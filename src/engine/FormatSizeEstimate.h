#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// An estimated download size.
struct VideoFormatEstimate {
    qint64 bytes = 0;
    bool approximate = false; // any part of the figure is not an exact file size
    int resolution = 0;       // tallest height among the counted formats; 0 when unknown

    bool operator==(const VideoFormatEstimate &) const = default;
};

// The records of the object's "formats" list that are objects.
QList<QJsonObject> probeFormatObjects(const QJsonObject &object);

// The size of what the preset would download, from a probe's JSON (a single video, or the first
// playlist entry that lists formats); none when the probe does not tell.
std::optional<VideoFormatEstimate> estimateFormatSize(const QByteArray &probeJson, const QString &preset);
