// Linked only into test executables: lets the account client trust the certificate authority named by
// TAVRIN_TEST_CA_FILE (the loopback fake's test CA), in addition to the system's. The program itself
// never contains this file, so no environment variable can widen its trust.
#include "VideoCloudService.h"

#include <QSslCertificate>

namespace {

QList<QSslCertificate> testAuthorities()
{
    const QString path = qEnvironmentVariable("TAVRIN_TEST_CA_FILE");
    if (path.isEmpty())
        return {};
    return QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

const bool installed = (VideoCloudService::installTestTrust(&testAuthorities), true);

} // namespace
