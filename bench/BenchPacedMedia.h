#pragma once

// What the queue and main-window benchmarks share: a loopback server that paces its answers like a
// real site, and a 720p HLS video whose six playlists name the same segments.

#include "BenchTiming.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

// Serves the files of one folder at `bytesPerSecond` per answer.
class PacedFileServer {
public:
    PacedFileServer(std::string root, size_t bytesPerSecond) : m_root(std::move(root))
    {
        m_server.Get(R"(/([a-z0-9]+\.(m3u8|ts)))", [this, bytesPerSecond](const httplib::Request &request, httplib::Response &response) {
            std::ifstream in(m_root + "/" + std::string(request.matches[1]), std::ios::binary);
            auto data = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const_cast<httplib::Request &>(request).ranges.clear();
            const size_t chunk = bytesPerSecond / 20;
            response.set_content_provider(data->size(), "application/octet-stream",
                                          [data, chunk](size_t offset, size_t, httplib::DataSink &sink) {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                              return sink.write(data->data() + offset, std::min(chunk, data->size() - offset));
                                          });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PacedFileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path; }

private:
    std::string m_root;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// About 60 MB of 720p video as 2-second segments, with six playlists for six runs.
inline QString ensureHls(const QString &ffmpeg)
{
    return ensureHlsVideo(ffmpeg, "hls-queue", 30, 2, 6);
}
