// The link preview.
#include "VideoDownloaderModel.h"

// Loads the preview of the link field. Until the preview operations exist nothing is loaded.
void VideoDownloaderModel::loadPreview(bool, bool)
{
}

// One previewed item's size in a preset. Until the format check exists no item has an estimate.
std::optional<double> VideoDownloaderModel::estimatedBytes(const VideoPreviewItem &, const QString &) const
{
    return std::nullopt;
}
