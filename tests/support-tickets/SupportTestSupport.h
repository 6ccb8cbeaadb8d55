#pragma once

// Fixtures of the support-ticket tests: a fake form service over TLS that parses what it receives on its
// own (cpp-httplib's multipart reader), and photo files of every kind the form must refuse or accept.

#include "FixtureServer.h"
#include "TestCertificates.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMultiHash>
#include <QString>
#include <QUrl>
#include <QtEndian>

#include <httplib.h>

#include <chrono>
#include <mutex>

namespace tavrin::test {

class FakeFormService
{
public:
    struct Part
    {
        QString name;
        QString filename;
        QString contentType;
        QByteArray content;
    };
    struct Submission
    {
        QString contentType;
        QString accept;
        QString query;
        QList<Part> parts; // grouped by name, in arrival order within a name
        QList<Part> partsNamed(const QString &name) const
        {
            QList<Part> found;
            for (const Part &part : parts)
                if (part.name == name)
                    found.append(part);
            return found;
        }
        QString field(const QString &name) const
        {
            const auto found = partsNamed(name);
            return found.isEmpty() ? QString() : QString::fromUtf8(found.first().content);
        }
    };

    FakeFormService()
        : m_server(std::make_unique<FixtureServer>(m_certificates.makeServer(), QStringLiteral("https"),
                                                   FixtureServer::Content::None))
    {
        m_server->handle("POST", "/f/submit", [this](const httplib::Request &request, httplib::Response &response) {
            Submission submission;
            submission.contentType = QString::fromStdString(request.get_header_value("Content-Type"));
            submission.accept = QString::fromStdString(request.get_header_value("Accept"));
            submission.query = QString::fromStdString(request.get_param_value("key"));
            for (const auto &[name, file] : request.files) {
                submission.parts.append({QString::fromStdString(file.name), QString::fromStdString(file.filename),
                                         QString::fromStdString(file.content_type),
                                         QByteArray::fromStdString(file.content)});
            }
            std::chrono::milliseconds delay;
            {
                std::lock_guard lock(m_mutex);
                m_submissions.append(submission);
                response.status = m_status;
                delay = m_delay;
            }
            if (delay.count() > 0)
                m_server->sleepUnlessStopping(delay);
            response.set_content("{\"ok\":true}", "application/json");
        });
    }
    ~FakeFormService() { m_server->stop(); }

    bool start(QString *error = nullptr) { return m_certificates.isValid() && m_server->start(error); }
    // The form's address, with the key the service wants as part of it.
    QString endpoint() const { return m_server->url("/f/submit?key=test-key"); }
    QString caFile() const { return m_certificates.caFile(); }
    // Models made after this send here, trusting the fake's certificate authority.
    void useInThisProcess() const
    {
        qputenv("TAVRIN_SUPPORT_ENDPOINT", endpoint().toUtf8());
        qputenv("TAVRIN_TEST_CA_FILE", QFile::encodeName(caFile()));
    }

    void answer(int status)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
    }
    void delayAnswers(std::chrono::milliseconds delay)
    {
        std::lock_guard lock(m_mutex);
        m_delay = delay;
    }
    QList<Submission> submissions() const
    {
        std::lock_guard lock(m_mutex);
        return m_submissions;
    }

private:
    TestCertificates m_certificates;
    std::unique_ptr<FixtureServer> m_server;
    mutable std::mutex m_mutex;
    QList<Submission> m_submissions;
    int m_status = 200;
    std::chrono::milliseconds m_delay{0};
};

// A picture file of the given size and colour in the format its name asks for.
inline QUrl writePhoto(const QString &path, QSize size = {320, 200}, QColor colour = QColor(40, 120, 220))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QByteArray format = suffix == "jpg" ? QByteArray("JPEG") : suffix.toUpper().toLatin1();
    if (!image.save(path, format.constData()))
        return {};
    return QUrl::fromLocalFile(path);
}

inline QUrl writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return QUrl::fromLocalFile(path);
}

// A small PNG whose header claims 60,000 × 60,000 pixels (about 14 GB decoded).
inline QByteArray decompressionBombPng()
{
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = type + data;
        out += body;
        QByteArray crc(4, '\0');
        // CRC-32 over type and data, as PNG wants.
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : body) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        qToBigEndian<quint32>(c ^ 0xFFFFFFFFu, crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(60000, header.data());
    qToBigEndian<quint32>(60000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // truecolour
    QByteArray rows = qCompress(QByteArray(64 * 1024, '\0'), 9).mid(4); // a zlib stream of zero rows
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows) + chunk("IEND", {});
}

} // namespace tavrin::test
