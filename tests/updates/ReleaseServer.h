#pragma once

// The release service's fake over TLS on 127.0.0.1: the feed at /api/downloader/release/latest.json
// (with a body and status the test sets) and the files of a folder under /api/downloader/release/.
// The feed can instead redirect to an address the test names; /api/downloader/release/feed-copy.json
// always serves the feed's body, as a target of such redirects.

#include "FixtureServer.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <mutex>

namespace tavrin::test {

class ReleaseServer
{
public:
    ReleaseServer()
        : m_server(std::make_unique<FixtureServer>(m_certificates.makeServer(), QStringLiteral("https"),
                                                   FixtureServer::Content::None))
    {
        m_server->handle("GET", "/api/downloader/release/latest.json", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            if (!m_redirect.isEmpty()) {
                response.status = 302;
                response.set_header("Location", m_redirect.toStdString());
                return;
            }
            response.status = m_feedStatus;
            response.set_content(m_feed.toStdString(), "application/json");
        });
        m_server->handle("GET", "/api/downloader/release/feed-copy.json", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            response.set_content(m_feed.toStdString(), "application/json");
        });
        m_server->handle("GET", R"(/api/downloader/release/([^/]+))", [this](const httplib::Request &request, httplib::Response &response) {
            while (m_holdArchives && m_server->sleepUnlessStopping(std::chrono::milliseconds(20))) {
            }
            QFile file(QDir(m_folder).filePath(QString::fromStdString(request.matches[1])));
            if (!file.open(QIODevice::ReadOnly)) {
                response.status = 404;
                return;
            }
            response.set_content(file.readAll().toStdString(), "application/zip");
        });
    }

    bool start(QString *error) { return m_certificates.isValid() && m_server->start(error); }
    QString origin() const { return m_server->baseUrl(); }
    QString caFile() const { return m_certificates.caFile(); }
    // Points this process's release checks at the server, trusting its test authority, and proves
    // releases with the given public key (base64 of the raw key).
    void useInThisProcess(const QByteArray &publicKeyBase64) const
    {
        qputenv("TAVRIN_TEST_RELEASE_ORIGIN", origin().toUtf8());
        qputenv("TAVRIN_TEST_CA_FILE", QFile::encodeName(caFile()));
        qputenv("TAVRIN_TEST_RELEASE_PUBLIC_KEY", publicKeyBase64);
    }
    int feedRequests() const { return m_server->requestCount(QStringLiteral("/api/downloader/release/latest.json")); }

    void setFolder(const QString &folder) { m_folder = folder; }
    // While held, archive requests wait (until released or the server stops).
    void holdArchives(bool hold) { m_holdArchives = hold; }
    void setFeed(const QByteArray &body, int status = 200, const QString &redirect = {})
    {
        std::lock_guard lock(m_mutex);
        m_feed = body;
        m_feedStatus = status;
        m_redirect = redirect;
    }

private:
    TestCertificates m_certificates;
    std::unique_ptr<FixtureServer> m_server;
    std::mutex m_mutex;
    QByteArray m_feed;
    int m_feedStatus = 200;
    QString m_redirect;
    QString m_folder;
    std::atomic<bool> m_holdArchives = false;
};

} // namespace tavrin::test
