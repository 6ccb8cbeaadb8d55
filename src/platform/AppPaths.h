#pragma once

#include <QByteArray>
#include <QString>

// Where the program keeps its state, following the XDG base directories. Every path is read from the
// environment on each call, so tests (and users) can move everything with HOME and the XDG_* variables.
// Paths are returned without a trailing slash.
namespace AppPaths {

inline constexpr auto SettingsFolderName = "Tavrin Video Downloader";
inline constexpr auto SettingsFileName = "settings.json";
inline constexpr auto SupportFolderName = "Tavrin Video Downloader";
inline constexpr auto CachesFolderName = "Tavrin.VideoDownloader";
inline constexpr auto DownloadsFolderName = "Tavrin Manual Beta Downloads";

QString homeDirectory();        // $HOME
QString configHome();           // $XDG_CONFIG_HOME, else ~/.config
QString dataHome();             // $XDG_DATA_HOME, else ~/.local/share
QString cacheHome();            // $XDG_CACHE_HOME, else ~/.cache
QString userDownloadDirectory(); // $XDG_DOWNLOAD_DIR, else user-dirs.dirs, else ~/Downloads

QString settingsDirectory();            // <config>/Tavrin Video Downloader
QString settingsFilePath();             // <config>/Tavrin Video Downloader/settings.json
QString applicationSupportDirectory();  // <data>/Tavrin Video Downloader
QString cachesDirectory();              // <cache>/Tavrin.VideoDownloader
QString defaultDownloadDirectory();     // <downloads>/Tavrin Manual Beta Downloads

// Creates `path` and any missing parents with mode 0700 and sets `path` itself to 0700. On failure,
// `error` gets a sentence naming the folder and `reason` the system's own text ("No space left on device").
bool ensurePrivateDirectory(const QString& path, QString* error = nullptr, QString* reason = nullptr);

// Writes `bytes` to a temporary file beside `path` (mode 0600), syncs it and renames it over `path`,
// so a reader sees either the old file or the new one, never a partial one. The folder must exist.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QString* reason = nullptr);

// Keeps a stored document that could not be read, before anything replaces it: writes `bytes` to
// "<application support>/<title> <UTC time>.json" (0600, folder 0700). The path written, or empty
// with *error set when the copy could not be made (the caller then must not overwrite the original).
QString keepUnreadableCopy(const QString& title, const QByteArray& bytes, QString* error = nullptr);

} // namespace AppPaths
