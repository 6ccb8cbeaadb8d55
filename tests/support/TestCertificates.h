#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
namespace httplib {
class SSLServer;
}

namespace tavrin::test {

// A certificate authority made for one test run, and a server certificate it signed for 127.0.0.1 and
// localhost. Nothing is read from or written to anywhere but a temporary folder (the CA's PEM file).
class TestCertificates
{
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

    bool isValid() const { return m_serverCertificate && m_serverKey && !m_caPem.isEmpty(); }
    QByteArray caPem() const { return m_caPem; }
    QString caFile() const; // the CA certificate as a PEM file
    // An https server that presents the signed certificate.
    std::unique_ptr<httplib::SSLServer> makeServer() const;

private:
    EVP_PKEY *m_caKey = nullptr;
    X509 *m_caCertificate = nullptr;
    EVP_PKEY *m_serverKey = nullptr;
    X509 *m_serverCertificate = nullptr;
    QByteArray m_caPem;
    QTemporaryDir m_dir;
};

} // namespace tavrin::test
