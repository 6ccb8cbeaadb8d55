#pragma once

// A loopback HTTP server for the benchmarks: serves the files of one folder, streamed in 1 MiB pieces
// so that a gigabyte file is never held in memory, and ignores Range (every answer is the whole file).

#include <httplib.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

class BenchFileServer {
public:
    explicit BenchFileServer(std::string root) : m_root(std::move(root))
    {
        m_server.Get(R"(/(.+))", [this](const httplib::Request &request, httplib::Response &response) {
            const std::string relative = request.matches[1];
            auto file = std::make_shared<std::ifstream>(m_root + "/" + relative, std::ios::binary);
            if (relative.find("..") != std::string::npos || !*file) {
                response.status = 404;
                return;
            }
            file->seekg(0, std::ios::end);
            const size_t size = size_t(file->tellg());
            const_cast<httplib::Request &>(request).ranges.clear();
            response.set_content_provider(size, contentType(relative), [file](size_t offset, size_t length, httplib::DataSink &sink) {
                static thread_local std::string buffer(1 << 20, '\0');
                file->seekg(std::streamoff(offset));
                file->read(buffer.data(), std::streamsize(std::min(length, buffer.size())));
                return file->gcount() > 0 && sink.write(buffer.data(), size_t(file->gcount()));
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~BenchFileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path; }

private:
    static const char *contentType(const std::string &path)
    {
        const auto endsWith = [&](const char *suffix) {
            const std::string s(suffix);
            return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
        };
        if (endsWith(".m3u8"))
            return "application/vnd.apple.mpegurl";
        if (endsWith(".ts"))
            return "video/mp2t";
        if (endsWith(".mp4"))
            return "video/mp4";
        if (endsWith(".html"))
            return "text/html; charset=utf-8";
        if (endsWith(".rss"))
            return "application/rss+xml; charset=utf-8";
        return "application/octet-stream";
    }

    std::string m_root;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};
