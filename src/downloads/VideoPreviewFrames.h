#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Frames taken from direct media files, kept so that views can show them by address
// ("image://tavrin-frame/<id>", served by the main window's image provider). The last few frames are
// kept; an older one is gone and its address shows nothing.
namespace VideoPreviewFrames {

inline constexpr char ProviderName[] = "tavrin-frame";

// Keeps the frame and gives its address.
QString source(const QImage &image);
std::optional<QImage> frame(const QString &id);

} // namespace VideoPreviewFrames
