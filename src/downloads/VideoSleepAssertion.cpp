/*
 * Holds off idle sleep through a logind inhibitor lock while a guard is active.
 * VideoSleepAssertion turns on and off switches into paired acquire and release calls;
 * LogindIdleInhibitor files the returned descriptor under a numeric id, and dropping it ends the
 * inhibition. A guard keeps the inhibitor it was built with, so a later setShared does not affect
 * it.
 */
#include "VideoSleepAssertion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSleepGuard, "tavrin.downloads.sleep")

namespace {
VideoIdleInhibitor *sharedInhibitor = nullptr;
// logind answers at once; a bus that hangs must not hold the main thread for D-Bus's default 25 s.
constexpr int InhibitTimeoutMs = 1000;
} // namespace

VideoIdleInhibitor *VideoIdleInhibitor::shared()
{
    // Also true after setShared(nullptr), which brings logind's inhibitor back.
    if (!sharedInhibitor) {
        static LogindIdleInhibitor logind;
        sharedInhibitor = &logind;
    }
    return sharedInhibitor;
}

VideoIdleInhibitor *VideoIdleInhibitor::setShared(VideoIdleInhibitor *inhibitor)
{
    VideoIdleInhibitor *previous = shared();
    sharedInhibitor = inhibitor;
    return previous;
}

quint32 LogindIdleInhibitor::acquire(const QString &reason)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return 0;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QCoreApplication::applicationName() << reason << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, InhibitTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcSleepGuard) << "Idle inhibition unavailable:" << reply.errorMessage();
        return 0;
    }
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!descriptor.isValid())
        return 0;
    // 0 means failure to the callers, so the counter skips it when it wraps around.
    quint32 id = ++m_next;
    if (id == 0)
        id = ++m_next;
    // The stored copy keeps the descriptor open after the reply is gone.
    m_descriptors.insert(id, descriptor);
    return id;
}

void LogindIdleInhibitor::release(quint32 assertion)
{
    m_descriptors.remove(assertion);
}

VideoSleepAssertion::VideoSleepAssertion(VideoIdleInhibitor *inhibitor) : m_inhibitor(inhibitor) {}

VideoSleepAssertion::~VideoSleepAssertion()
{
    setActive(false);
}

void VideoSleepAssertion::setActive(bool on)
{
    // A repeated switch is ignored, or a second acquire would overwrite the id of the first and it
    // could not be released.
    if (on == m_active)
        return;
    if (!on) {
        m_inhibitor->release(m_assertion);
        m_assertion = 0;
        m_active = false;
        return;
    }
    m_assertion = m_inhibitor->acquire(Reason);
    m_active = m_assertion != 0;
}
