#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One running program per user. A second start hands its request to the running one over a local
// socket in our own user-only folder under $XDG_RUNTIME_DIR ( the socket itself is user-only too, and each peer's
// user id is checked) and exits.
//
// What a start asks of the running instance: open a link, or (without a link) show the main window. A
// hidden start (--background) without a link asks nothing.
namespace SingleInstance {

struct Request {
    enum class Kind { Show, Open };
    Kind kind = Kind::Show;
    QString link;
};

// The request of this start from its arguments (argv[1…]): the first argument that is not
// "--background" is the link. None for a hidden start without a link.
std::optional<Request> requestFromArguments(const QStringList &arguments);

// $XDG_RUNTIME_DIR/tavrin-video-downloader/instance (else under Qt's per-user runtime folder).
QString socketPath();

// Hands the request to the running instance with plain POSIX calls, so a second start needs neither a
// display nor an application object. True when the running instance confirmed it within timeoutMs;
// false when no instance listens (or it did not answer).
bool handOff(const std::optional<Request> &request, int timeoutMs = 5000);

// Longest request line accepted (a link of 32,768 bytes, base64-encoded, and the keyword).
inline constexpr qsizetype MaxMessageBytes = 64 * 1024;

QByteArray encode(const std::optional<Request> &request);
std::optional<Request> decode(const QByteArray &line);

} // namespace SingleInstance

// The running instance's end of the socket. Main thread.
class SingleInstanceServer final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstanceServer(QObject *parent = nullptr);
    ~SingleInstanceServer() override;

    // Becomes the running instance: false when another one answers on the socket meanwhile (the caller
    // then hands off to it), or when the socket cannot be created (error set).
    bool listen(QString *error = nullptr);

signals:
    void requested(const SingleInstance::Request &request);

private:
    void accept();

    QLocalServer m_server;
    std::unique_ptr<QLockFile> m_lock;
};
