#pragma once

#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QString>

// Keeps the system from going to sleep for idleness (the display may still sleep).
class VideoIdleInhibitor {
public:
    virtual ~VideoIdleInhibitor() = default;
    // A non-zero identifier of a held inhibition, or 0 when none could be taken.
    virtual quint32 acquire(const QString &reason) = 0;
    virtual void release(quint32 assertion) = 0;

    // logind's unless replaced (tests count with a fake). The caller keeps ownership of a replacement
    // and must restore the previous one (returned) before destroying it.
    static VideoIdleInhibitor *shared();
    static VideoIdleInhibitor *setShared(VideoIdleInhibitor *inhibitor);
};

// logind's Inhibit("idle", …, "block") on the system bus: the inhibition lasts while we hold the file
// descriptor it returns. Without a system bus or logind (containers, CI) nothing is taken.
class LogindIdleInhibitor final : public VideoIdleInhibitor {
public:
    quint32 acquire(const QString &reason) override;
    void release(quint32 assertion) override;

private:
    QHash<quint32, QDBusUnixFileDescriptor> m_descriptors; // closed when dropped
    quint32 m_next = 0;
};

// One model's idle-sleep guard. Main thread only.
class VideoSleepAssertion final {
public:
    static inline const QString Reason = QStringLiteral("Tavrin active media downloads");

    explicit VideoSleepAssertion(VideoIdleInhibitor *inhibitor = VideoIdleInhibitor::shared());
    ~VideoSleepAssertion();
    VideoSleepAssertion(const VideoSleepAssertion &) = delete;
    VideoSleepAssertion &operator=(const VideoSleepAssertion &) = delete;

    // Takes or releases the inhibition; a failed take leaves it inactive and is tried again on the next
    // switch on.
    void setActive(bool on);
    bool active() const { return m_active; }
    quint32 assertion() const { return m_assertion; }

private:
    VideoIdleInhibitor *m_inhibitor;
    quint32 m_assertion = 0;
    bool m_active = false;
};
