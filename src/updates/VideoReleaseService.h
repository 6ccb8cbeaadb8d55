#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "VideoReleaseError.h"

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

// Where releases come from and how they are proved. Every value is a build setting (CMake cache:
// TAVRIN_RELEASE_ORIGIN, TAVRIN_RELEASE_PUBLIC_KEY, TAVRIN_INSTALL_ROOT, TAVRIN_APPS_PAGE); the program
// reads no environment variable for them. Test executables link a small object that may replace the
// origin, add a certificate authority and give a throwaway signing key.
namespace VideoReleaseService {

// The bundle identifier of this application, as its Info.json states it.
inline const QString BundleIdentifier = QStringLiteral("Tavrin.VideoDownloader");
// The name of the install folder inside the install root.
inline const QString BundleName = QStringLiteral("Tavrin Video Downloader.app");
// The swap helper every install carries beside its program.
inline const QString SwapHelperName = QStringLiteral("tavrin-update-swap");

// The https origin of the release feed and archives (scheme, host, optional port).
QUrl origin();
// origin + "/api/downloader/release/latest.json"
QUrl feedURL();
// True when `url` is https on exactly the release origin's host and port.
bool isOnReleaseHost(const QUrl &url);

// The Ed25519 public key that signs release manifests (32 raw bytes), or empty when this build has none.
QByteArray publicKey();

// The folder that install folders live in, with "~" expanded; absolute, not yet resolved.
QString installRoot();
// The maker's page about its other applications (https).
QUrl appsPage();

QSslConfiguration sslConfiguration();

// A private session (no cache, no cookies kept or sent) that follows redirects on the same origin only,
// and a GET request on it with the per-request time-out.
QNetworkAccessManager *makeSession(QObject *parent);
QNetworkRequest makeRequest(const QUrl &url, int requestTimeoutMs);
// The error of a finished reply: transport failures with their description; a refused redirect, a
// status other than 200 or a final address off the release host as BadServerResponse; else nothing.
std::optional<VideoReleaseError> replyError(QNetworkReply *reply);

// What a test executable may replace; empty fields keep the build's values.
struct TestOverrides
{
    QString origin;
    QList<QSslCertificate> authorities;
    QByteArray publicKey; // raw 32 bytes
};
using TestOverrideSource = TestOverrides (*)();
void installTestOverrides(TestOverrideSource source);

} // namespace VideoReleaseService
