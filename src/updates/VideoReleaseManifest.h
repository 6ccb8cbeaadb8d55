#pragma once

#include "VideoReleaseError.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The proof that an unpacked install folder is the maker's: Contents/MANIFEST lists every other regular
// file of the folder in `sha256sum` form, and Contents/MANIFEST.sig is the Ed25519 signature of the
// manifest's bytes.
namespace VideoReleaseManifest {

inline const QString ManifestPath = QStringLiteral("Contents/MANIFEST");
inline const QString SignaturePath = QStringLiteral("Contents/MANIFEST.sig");

// True when `signature` is a valid Ed25519 signature of `message` under the raw 32-byte `publicKey`.
bool verifySignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// The manifest's entries, relative path -> lower-case digest; nothing when a line is malformed, a path
// is not a plain relative path inside the folder, names a manifest file, or is listed twice.
std::optional<QMap<QString, QString>> parse(const QByteArray &manifest);

// Checks the folder: signature (SecureConnectionFailed), then the manifest's form, that the folder holds
// exactly the listed files as regular files without set-id bits and only plain folders besides
// (no links, devices, pipes), and every digest (CannotDecodeContentData).
std::optional<VideoReleaseError> verifyFolder(const QString &bundlePath, const QByteArray &publicKey);

// SHA-256 of a file's contents as 64 lower-case hexadecimal digits; empty when it cannot be read.
QString fileDigest(const QString &path);

} // namespace VideoReleaseManifest
