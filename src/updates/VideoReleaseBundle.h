#pragma once

#include <QString>

#include <optional>

// An install folder ("<name>.app"): Contents/Info.json names the program, Contents/bin holds it and the
// swap helper, Contents/MANIFEST lists every other file with its SHA-256 digest and
// Contents/MANIFEST.sig is the maker's Ed25519 signature of that list.
struct VideoBundleInfo
{
    QString identifier; // "CFBundleIdentifier"
    QString version;    // "CFBundleShortVersionString"
    QString build;      // "CFBundleVersion"
    QString executable; // "CFBundleExecutable"; empty when absent or not text

    // Reads <bundle>/Contents/Info.json; nothing when it is missing, unreadable or not a JSON object.
    // Keys that are missing or not text read as empty.
    static std::optional<VideoBundleInfo> read(const QString &bundlePath);
};

namespace VideoReleaseBundle {

// The install folder this process runs from: the executable must be <bundle>/Contents/bin/<name> and
// the folder must carry Contents/Info.json. Nothing for a build tree, a package or `cmake --install`.
std::optional<QString> runningBundle();
// The same test for a given executable path (canonical).
std::optional<QString> bundleOfExecutable(const QString &executablePath);

// A file name the install script may start: one path component, not "." or "..", no control characters.
bool isPlainFileName(const QString &name);

// Where a bundle's program lies.
QString executablePath(const QString &bundlePath, const QString &executable);

} // namespace VideoReleaseBundle
