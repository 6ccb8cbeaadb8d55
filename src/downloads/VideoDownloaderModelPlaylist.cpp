// Coordinated playlists: handing tracks to track workers and keeping queued track retries current.
#include "VideoDownloaderModel.h"

// Until the playlist operations exist no model coordinates a playlist, so there is nothing to hand out.
void VideoDownloaderModel::dispatchPlaylistTracks()
{
}

// Until the playlist operations exist no track retry is ever queued.
void VideoDownloaderModel::syncQueuedTrackRetries()
{
}
