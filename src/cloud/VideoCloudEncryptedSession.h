#pragma once

#include "VideoCloudKeyring.h"
#include "VideoCloudTokenVault.h"

#include <QByteArray>
#include <QThreadPool>

#include <functional>
#include <memory>

// The session token on disk, sealed with AES-256-GCM under a key derived (HKDF-SHA256) from 32 random
// bytes and this computer's machine id, so the files are useless elsewhere. The 32 bytes live in the
// desktop keyring when one answers, otherwise in "cloud-session.key" (0600) beside the sealed
// "cloud-session.enc" (0600) in a 0700 folder. Operations run one at a time on the vault's own thread.
class VideoCloudEncryptedSession : public VideoCloudTokenVault
{
public:
    using DeviceID = std::function<VideoCloudResult<QString>()>;

    // keyring may be null: the key then always lives in the key file.
    explicit VideoCloudEncryptedSession(const QString &file = defaultFile(), DeviceID deviceID = {},
                                        std::shared_ptr<VideoCloudKeyring> keyring =
                                            std::make_shared<VideoCloudSecretServiceKeyring>());
    ~VideoCloudEncryptedSession() override;

    // <application support>/cloud-session.enc
    static QString defaultFile();
    QString file() const { return m_file; }
    QString keyFile() const { return m_keyFile; }

    QFuture<VideoCloudResult<std::optional<QString>>> load() override;
    QFuture<VideoCloudResult<void>> save(const QString &token) override;
    QFuture<VideoCloudResult<void>> remove() override;

    // 64 ASCII hexadecimal digits, either case.
    static bool isValidToken(const QByteArray &token);

protected:
    // The steps, run on the vault's thread. A subclass that overrides one must call waitForIdle() in
    // its destructor, so no queued operation calls into a half-destroyed object.
    virtual VideoCloudResult<QByteArray> key(bool create);
    virtual VideoCloudResult<void> writeProtected(const QByteArray &bytes, const QString &target);
    // The atomic replacement inside writeProtected; returns 0 or an errno value.
    virtual int replaceFile(const QString &from, const QString &to);
    void waitForIdle();

private:
    VideoCloudResult<std::optional<QString>> loadNow();
    VideoCloudResult<void> saveNow(const QString &token);
    VideoCloudResult<void> removeNow();
    template <typename R>
    QFuture<R> enqueue(std::function<R()> work);

    QString m_file;
    QString m_keyFile;
    DeviceID m_deviceID;
    std::shared_ptr<VideoCloudKeyring> m_keyring;
    QThreadPool m_queue;
};
