#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <functional>

class VideoCloudAccount;
Q_MOC_INCLUDE("VideoCloudAccount.h")

// The rules of the account panel's sign-in form and dashboard: what may be pressed, the lockout line
// and the sign-in action. It keeps the form's e-mail and password for the panel's life; the password is
// emptied (and hidden) the moment a sign-in is submitted. The lockout line is worked out once a second
// while `active` (the form is on screen).
class VideoCloudAccountPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoCloudAccount *cloud READ cloud WRITE setCloud NOTIFY cloudChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool signInEnabled READ signInEnabled NOTIFY rulesChanged)
    Q_PROPERTY(bool browserSignInEnabled READ browserSignInEnabled NOTIFY rulesChanged)
    // The countdown ("04:59") of the address in the e-mail field, or empty when it is not locked out.
    Q_PROPERTY(QString lockoutTime READ lockoutTime NOTIFY lockoutTimeChanged)

public:
    explicit VideoCloudAccountPanelState(QObject *parent = nullptr);

    VideoCloudAccount *cloud() const { return m_cloud; }
    void setCloud(VideoCloudAccount *cloud);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool passwordVisible() const { return m_passwordVisible; }
    void setPasswordVisible(bool visible);
    bool active() const { return m_active; }
    void setActive(bool active);

    bool signInEnabled() const;
    bool browserSignInEnabled() const;
    QString lockoutTime() const { return m_lockoutTime; }

    // "Sign In" and Return in the password field: nothing while a sign-in runs or without a password.
    Q_INVOKABLE void submitSignIn();
    // "" for the account page itself, "google" or "facebook" for a provider's.
    Q_INVOKABLE void beginBrowserSignIn(const QString &provider);
    // "Sign Out" and the confirmed "Delete Cloud History", started from the event loop.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void deleteCloudHistory();
    // A page of the account service's origin ("/register"), opened in the default browser.
    Q_INVOKABLE void openAccountPage(const QString &path) const;
    // Recomputes the lockout line now (the timer does it once a second).
    Q_INVOKABLE void refreshLockout();

    // The clock of the lockout line; tests replace it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    void cloudChanged();
    void emailChanged();
    void passwordChanged();
    void passwordVisibleChanged();
    void activeChanged();
    void rulesChanged();
    void lockoutTimeChanged();

private:
    QPointer<VideoCloudAccount> m_cloud;
    QString m_email;
    QString m_password;
    bool m_passwordVisible = false;
    bool m_active = false;
    QString m_lockoutTime;
    QTimer m_ticker;
    QList<QMetaObject::Connection> m_connections;
};

// The texts of the account views' records as QML sees them (singleton "CloudTexts").
class VideoCloudTextsQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CloudTexts)
    QML_SINGLETON
    // The host of the account service, which some texts name.
    Q_PROPERTY(QString siteName READ siteName CONSTANT)

public:
    using QObject::QObject;
    static QString siteName();
    Q_INVOKABLE QString formatBytes(double bytes) const;
    // The formatted date, or `fallback` when the text is not an internet date-time.
    Q_INVOKABLE QString formatDate(const QString &text, const QString &language, const QString &fallback) const;
    // The display label of a format preset ("MP3 320 kbps" for "MP3 Audio").
    Q_INVOKABLE QString formatName(const QString &preset) const;
    // A local download's save date as its history row shows it.
    Q_INVOKABLE QString localDate(const QDateTime &date, const QString &language) const;
    // Whether a local download (its id and owner, undefined when saved signed out) counts as synced for
    // the account now.
    Q_INVOKABLE bool isSynced(const QVariant &id, const QVariant &owner, VideoCloudAccount *cloud) const;
};
