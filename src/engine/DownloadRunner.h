#pragma once

#include "DownloadRequest.h"

#include <QString>

// Carries out one download from start to end on the calling thread, which it blocks: never call it on
// the main thread. A direct media link is fetched without yt-dlp; anything else runs yt-dlp into a hidden
// transfer folder inside the destination, and every file it reports finished is checked and moved out
// ("committed") as it arrives. Returns "SAVED:" + the last committed path, "Download cancelled.", or the
// failure text. The transfer folder and the temporary info file never outlive the call.
QString runDownload(const DownloadRequest &request);
