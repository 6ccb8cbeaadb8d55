// Linked only into test executables: lets the release checker and updater talk to a loopback release
// server (TAVRIN_TEST_RELEASE_ORIGIN), trust its test certificate authority (TAVRIN_TEST_CA_FILE) and
// prove releases signed with a throwaway key (TAVRIN_TEST_RELEASE_PUBLIC_KEY, base64 of the raw key).
// The program itself never contains this file, so no environment variable can change where its updates
// come from or what proves them.
#include "VideoReleaseService.h"

namespace {

VideoReleaseService::TestOverrides testOverrides()
{
    VideoReleaseService::TestOverrides overrides;
    overrides.origin = qEnvironmentVariable("TAVRIN_TEST_RELEASE_ORIGIN");
    const QString caFile = qEnvironmentVariable("TAVRIN_TEST_CA_FILE");
    if (!caFile.isEmpty())
        overrides.authorities = QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    overrides.publicKey = QByteArray::fromBase64(qgetenv("TAVRIN_TEST_RELEASE_PUBLIC_KEY"));
    return overrides;
}

const bool installed = (VideoReleaseService::installTestOverrides(&testOverrides), true);

} // namespace
