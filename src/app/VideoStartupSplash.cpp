#include "VideoStartupSplash.h"

#include "SettingsStore.h"

VideoStartupSplash::VideoStartupSplash(QObject *parent, SettingsStore *store)
    : QObject(parent), m_store(store ? store : SettingsStore::instance())
{
    m_hold.setSingleShot(true);
    m_hold.setTimerType(Qt::PreciseTimer);
    m_hold.setInterval(HoldMs);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        m_splash = false;
        emit splashChanged();
    });
    connect(m_store, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == CompletedKey)
            emit completedChanged();
    });
}

SettingsStore &VideoStartupSplash::store() const
{
    return *m_store;
}

bool VideoStartupSplash::completed() const
{
    return m_store && store().boolValue(CompletedKey);
}

void VideoStartupSplash::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

void VideoStartupSplash::start()
{
    if (!m_splash || m_hold.isActive())
        return;
    if (!m_revealed) {
        m_revealed = true;
        emit revealedChanged();
    }
    m_hold.start();
}

void VideoStartupSplash::cancel()
{
    m_hold.stop();
}

void VideoStartupSplash::complete()
{
    if (m_store)
        store().setValue(CompletedKey, true);
}
