#include "VideoLoginActivityState.h"

#include "VideoCloudAccount.h"

#include <QFutureWatcher>
#include <QTimeZone>

namespace {
const QString failureText = QStringLiteral("Couldn’t load login activity. Sign in again and retry.");
}

VideoLoginActivityState::VideoLoginActivityState(QObject *parent) : QObject(parent)
{
    m_clock.setInterval(30'000);
    connect(&m_clock, &QTimer::timeout, this, &VideoLoginActivityState::rowsChanged);
}

void VideoLoginActivityState::setCloud(VideoCloudAccount *cloud)
{
    if (m_cloud == cloud)
        return;
    m_cloud = cloud;
    emit cloudChanged();
}

void VideoLoginActivityState::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit rowsChanged();
}

void VideoLoginActivityState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // A new presentation starts from nothing; an answer for an earlier one no longer applies.
    ++m_presentation;
    if (active)
        m_clock.start();
    else
        m_clock.stop();
    emit activeChanged();
}

void VideoLoginActivityState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void VideoLoginActivityState::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

bool VideoLoginActivityState::eligible(const VideoLoginDevice &device)
{
    return !device.current && device.active.value_or(true);
}

bool VideoLoginActivityState::canSignOutOthers() const
{
    return std::any_of(m_devices.begin(), m_devices.end(), &VideoLoginActivityState::eligible);
}

QVariantList VideoLoginActivityState::rows() const
{
    QVariantList rows;
    const QDateTime moment = now();
    for (const VideoLoginDevice &device : m_devices) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), device.id},
            {QStringLiteral("title"), device.deviceName() + QStringLiteral(" · ") + device.platform},
            {QStringLiteral("current"), device.current},
            {QStringLiteral("method"), device.providerLabel()},
            {QStringLiteral("detail"), device.detailText()},
            {QStringLiteral("date"), device.loginDateText(m_language, QTimeZone::systemTimeZone())},
            {QStringLiteral("status"), device.statusText(moment)},
            {QStringLiteral("canSignOut"), eligible(device)},
        });
    }
    return rows;
}

void VideoLoginActivityState::reload(bool signOutOthers, const QString &device)
{
    setLoading(true);
    if (!m_cloud) {
        setMessage(failureText);
        setLoading(false);
        return;
    }
    const std::optional<QString> target = device.isEmpty() ? std::nullopt : std::optional(device);
    const quint64 presentation = m_presentation;
    auto *watcher = new QFutureWatcher<VideoCloudResult<QList<VideoLoginDevice>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, presentation, target, signOutOthers] {
        watcher->deleteLater();
        if (presentation != m_presentation || watcher->future().resultCount() == 0)
            return;
        const auto result = watcher->future().result();
        if (result.ok()) {
            m_devices = result.value();
            setMessage(target ? QStringLiteral("Device signed out.")
                              : (signOutOthers ? QStringLiteral("Other devices signed out.") : QString()));
            emit rowsChanged();
        } else {
            setMessage(failureText);
        }
        setLoading(false);
    });
    watcher->setFuture(m_cloud->loginActivity(signOutOthers, target));
}
