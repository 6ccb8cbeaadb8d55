#pragma once

#include <QString>

namespace tavrin::test {

// Files of the generated fixture media, relative to MediaGenerator::ensure()'s folder.
namespace FixtureMedia {
inline constexpr char clip[] = "clip.mp4";         // 320x180, H.264 + AAC
inline constexpr char clipB[] = "clip-b.mp4";      // 256x144, H.264 + AAC
inline constexpr char clipC[] = "clip-c.mp4";      // 160x90, H.264 + AAC
inline constexpr char hlsMaster[] = "hls/master.m3u8"; // 360p, 720p, 1080p variants (muxed audio)
inline constexpr char dashManifest[] = "dash/manifest.mpd"; // 360p and 720p video, one audio
inline constexpr char subtitles[] = "subs.vtt";
inline constexpr int durationSeconds = 2;
} // namespace FixtureMedia

// Makes the fixture media with ffmpeg once per cache folder ($TAVRIN_FIXTURE_CACHE, else a folder in
// the system temp folder) and reuses it afterwards. Test processes running in parallel wait for the
// one that generates; a half-made set is never visible because it is built aside and renamed in.
class MediaGenerator
{
public:
    // Folder holding the media, generated first if missing; empty with *error set on failure.
    static QString ensure(QString *error = nullptr);
    static QString cacheRoot();
};

} // namespace tavrin::test
