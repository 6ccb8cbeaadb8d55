// The link preview.
#include "VideoDownloaderModel.h"

// Loads the preview of the link field. Until the preview operations exist nothing is loaded.
void VideoDownloaderModel::loadPreview(bool, bool)
{
}
