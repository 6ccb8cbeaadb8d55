#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

// Where the account service lives and how its TLS peer is checked. The origin is a build setting
// (TAVRIN_ACCOUNT_SERVICE_ORIGIN in CMake) that the environment variable of the same name can replace;
// only an https origin is ever used.
namespace VideoCloudService {

// The https origin (scheme, host and optional port, nothing else).
QUrl origin();
// origin + "/api/downloader/" + endpoint
QUrl apiURL(const QString &endpoint);
// An https origin without user, path, query or fragment, or nothing.
std::optional<QUrl> parseOrigin(const QString &text);

// The system's trusted certificate authorities, plus those a test build adds.
QSslConfiguration sslConfiguration();

// Test executables link a small object that installs a source of extra certificate authorities (the
// loopback fake's test CA). The program itself never calls this, and no setting reaches it.
using TrustSource = QList<QSslCertificate> (*)();
void installTestTrust(TrustSource source);

} // namespace VideoCloudService
