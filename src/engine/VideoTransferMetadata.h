#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// What the metadata marker line says about the video being fetched.
struct VideoTransferMetadata {
    std::optional<QString> title;
    std::optional<QUrl> thumbnail;
    std::optional<double> duration; // seconds

    // Decodes the JSON after the marker. Missing or null keys are fine; a key of the wrong type, or a
    // thumbnail that is not a link, fails the whole line.
    static std::optional<VideoTransferMetadata> decode(QStringView json);

    bool operator==(const VideoTransferMetadata &) const = default;
};

// A link as a text from yt-dlp's JSON; none for text that is not a valid link.
std::optional<QUrl> linkFromText(const QString &text);
