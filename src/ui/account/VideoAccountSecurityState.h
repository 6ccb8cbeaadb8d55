#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <functional>

class VideoCloudAccount;
Q_MOC_INCLUDE("VideoCloudAccount.h")

// The state of one presentation of the account security sheet: the profile name, the authenticator
// (setup key, setup link, code, recovery codes), the e-mail verification fields, the request flag and
// the one status line. Every request runs through perform(): dropped while another runs, its failure
// shown as the error's text with nothing else changed. The key, the link and the recovery codes live
// only here, are never logged or stored, and go with the sheet. Answers after the sheet closed are dropped.
class VideoAccountSecurityState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoCloudAccount *cloud READ cloud WRITE setCloud NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY changed)
    Q_PROPERTY(bool hasSecret READ hasSecret NOTIFY changed)
    Q_PROPERTY(QString secret READ secret NOTIFY changed)
    Q_PROPERTY(QString uri READ uri NOTIFY changed)
    Q_PROPERTY(QStringList recovery MEMBER m_recovery NOTIFY changed)
    Q_PROPERTY(bool enabled MEMBER m_enabled NOTIFY changed)
    Q_PROPERTY(bool emailEnabled MEMBER m_emailEnabled NOTIFY changed)
    Q_PROPERTY(bool emailConfigured MEMBER m_emailConfigured NOTIFY changed)
    Q_PROPERTY(bool emailPending MEMBER m_emailPending NOTIFY changed)
    Q_PROPERTY(QString verificationEmail MEMBER m_verificationEmail NOTIFY changed)
    // Every write passes through digitsOnlyCode.
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit VideoAccountSecurityState(QObject *parent = nullptr);

    VideoCloudAccount *cloud() const { return m_cloud; }
    void setCloud(VideoCloudAccount *cloud);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hasSecret() const { return m_secret.has_value(); }
    QString secret() const { return m_secret.value_or(QString()); }
    QString uri() const { return m_uri.value_or(QString()); }
    QString emailCode() const { return m_emailCode; }
    void setEmailCode(const QString &code);
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    QStringList recovery() const { return m_recovery; }
    bool enabled() const { return m_enabled; }
    bool emailEnabled() const { return m_emailEnabled; }
    bool emailPending() const { return m_emailPending; }
    QString verificationEmail() const { return m_verificationEmail; }

    // Digits "0"–"9" only, in order, at most six.
    static QString digitsOnlyCode(const QString &text);
    // The request bodies, by the sheet's state.
    static QJsonObject confirmBody(bool settingUp, const QString &code);
    static QJsonObject sendEmailBody(bool emailEnabled, const QString &email);
    static QJsonObject confirmEmailBody(bool emailEnabled, const QString &code);
    // A reply's list of texts, or empty when it is anything else.
    static QStringList textList(const QJsonValue &value);

    Q_INVOKABLE void loadStatus();
    Q_INVOKABLE void saveProfile();
    Q_INVOKABLE void setUpAuthenticator();
    Q_INVOKABLE void confirmCode();
    Q_INVOKABLE void disableAuthenticator();
    Q_INVOKABLE void sendEmailCode();
    Q_INVOKABLE void confirmEmailCode();
    Q_INVOKABLE void disableEmailVerification();

signals:
    void changed();
    // A code was sent: the code entry takes the keyboard focus.
    void emailCodeFocusRequested();

private:
    using Success = std::function<void(const QJsonObject &)>;
    void perform(const QString &path, const std::optional<QString> &method,
                 const std::optional<QJsonObject> &body, Success success);
    void setMessage(const QString &message);

    QPointer<VideoCloudAccount> m_cloud;
    bool m_active = false;
    quint64 m_presentation = 0;
    QString m_name;
    QString m_code;
    std::optional<QString> m_secret;
    std::optional<QString> m_uri;
    QStringList m_recovery;
    bool m_emailEnabled = false;
    bool m_emailConfigured = false;
    QString m_emailCode;
    bool m_emailPending = false;
    QString m_verificationEmail;
    bool m_enabled = false;
    bool m_busy = false;
    QString m_message;
};
