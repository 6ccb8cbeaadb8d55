#pragma once

#include "VideoLoginDevice.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>

#include <functional>

class VideoCloudAccount;
Q_MOC_INCLUDE("VideoCloudAccount.h")

// The state of one presentation of the login-devices sheet: the last list the service returned, the
// request flag and the one status line. Every action is reload(); a result that arrives after the
// sheet closed (`active` false) is dropped. The rows' status texts follow the clock every 30 s.
class VideoLoginActivityState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoCloudAccount *cloud READ cloud WRITE setCloud NOTIFY cloudChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY rowsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // One object per device: id, title, current, method, detail, date, status, canSignOut.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool canSignOutOthers READ canSignOutOthers NOTIFY rowsChanged)

public:
    explicit VideoLoginActivityState(QObject *parent = nullptr);

    VideoCloudAccount *cloud() const { return m_cloud; }
    void setCloud(VideoCloudAccount *cloud);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loading() const { return m_loading; }
    QString message() const { return m_message; }
    QVariantList rows() const;
    bool canSignOutOthers() const;
    const QList<VideoLoginDevice> &devices() const { return m_devices; }

    // Whether a device may be signed out from here: not this one, and not known to be signed out.
    static bool eligible(const VideoLoginDevice &device);

    Q_INVOKABLE void reload(bool signOutOthers, const QString &device);

    // The clock of the status texts; tests replace it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    void cloudChanged();
    void activeChanged();
    void loadingChanged();
    void messageChanged();
    void rowsChanged();

private:
    void setLoading(bool loading);
    void setMessage(const QString &message);

    QPointer<VideoCloudAccount> m_cloud;
    QString m_language = QStringLiteral("system");
    bool m_active = false;
    bool m_loading = true;
    QString m_message;
    QList<VideoLoginDevice> m_devices;
    quint64 m_presentation = 0;
    QTimer m_clock;
};
