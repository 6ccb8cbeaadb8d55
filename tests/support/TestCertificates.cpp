#include "TestCertificates.h"

#include <httplib.h>

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tavrin::test {

namespace {

bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// issuer null: self-signed by key.
X509 *makeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool authority)
{
    X509 *certificate = X509_new();
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    X509_set_version(certificate, 2);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tavrin tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1,
                               0);
    X509 *signer = issuer ? issuer : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    bool ok = addExtension(certificate, signer, NID_subject_key_identifier, "hash")
              && addExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        ok = ok && addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE")
             && addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE")
             && addExtension(certificate, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment")
             && addExtension(certificate, signer, NID_ext_key_usage, "serverAuth")
             && addExtension(certificate, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    if (!ok || X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256()) <= 0) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

} // namespace

TestCertificates::TestCertificates()
{
    m_caKey = EVP_EC_gen("P-256");
    m_serverKey = EVP_EC_gen("P-256");
    if (!m_caKey || !m_serverKey)
        return;
    m_caCertificate = makeCertificate(m_caKey, "Tavrin Test CA", nullptr, nullptr, true);
    if (!m_caCertificate)
        return;
    m_serverCertificate = makeCertificate(m_serverKey, "127.0.0.1", m_caCertificate, m_caKey, false);
    BIO *bio = BIO_new(BIO_s_mem());
    if (PEM_write_bio_X509(bio, m_caCertificate) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        m_caPem = QByteArray(data, int(size));
    }
    BIO_free(bio);
    QFile file(m_dir.filePath(QStringLiteral("test-ca.pem")));
    if (file.open(QIODevice::WriteOnly))
        file.write(m_caPem);
}

TestCertificates::~TestCertificates()
{
    X509_free(m_serverCertificate);
    X509_free(m_caCertificate);
    EVP_PKEY_free(m_serverKey);
    EVP_PKEY_free(m_caKey);
}

QString TestCertificates::caFile() const
{
    return m_dir.filePath(QStringLiteral("test-ca.pem"));
}

std::unique_ptr<httplib::SSLServer> TestCertificates::makeServer() const
{
    // The server takes its own references to the certificate and key.
    return std::make_unique<httplib::SSLServer>(m_serverCertificate, m_serverKey);
}

} // namespace tavrin::test
