#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// A desktop keyring that can hold the session vault's key. Called from the vault's own thread; each
// call may block for a while (a keyring can ask the user to unlock it), never longer than its time limit.
class VideoCloudKeyring
{
public:
    enum class Status { Found, NotFound, Unavailable };
    struct Lookup
    {
        Status status = Status::Unavailable;
        QByteArray secret;
    };

    virtual ~VideoCloudKeyring() = default;
    virtual Lookup read(const QString &name) = 0;
    // True when the keyring stored the secret.
    virtual bool write(const QString &name, const QByteArray &secret) = 0;
};

// The desktop's Secret Service (GNOME Keyring, KWallet…) through QtKeychain. Without a D-Bus session
// or a keyring service on it, every call reports Unavailable at once, without starting anything.
class VideoCloudSecretServiceKeyring : public VideoCloudKeyring
{
public:
    explicit VideoCloudSecretServiceKeyring(std::chrono::milliseconds timeLimit = std::chrono::seconds(25));

    Lookup read(const QString &name) override;
    bool write(const QString &name, const QByteArray &secret) override;

    // Whether a session bus is reachable and a keyring service is running or can be started on it.
    static bool serviceReachable();

private:
    std::chrono::milliseconds m_timeLimit;
};
