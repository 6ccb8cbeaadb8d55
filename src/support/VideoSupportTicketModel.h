#pragma once

#include "VideoCloudRecords.h"
#include "VideoSentTicketList.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QUuid>
#include <QVariantList>

#include <chrono>
#include <optional>

class SettingsStore;

// A reply address: at most 254 user-perceived characters, one "@", a dot after it, and no white space
// (Unicode's) or angle brackets.
bool isValidReplyEmail(const QString &text);

// The support form of the settings: sender, topic or own title, description, reply address and up to
// three photos; it validates them, sends them to the configured form service and records every sent
// ticket in the history it shares with the account's support sync (the settings store's
// video.support.* keys), following that history's changes from either side. Main thread only.
//
// warning and status hold English texts; the view looks them up when it shows them.
class VideoSupportTicketModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY topicChanged)
    Q_PROPERTY(QString customTitle READ customTitle WRITE setCustomTitle NOTIFY customTitleChanged)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool emailHint READ emailHint NOTIFY emailChanged)
    Q_PROPERTY(QStringList topics READ topics CONSTANT)
    Q_PROPERTY(QVariantList photos READ photoRows NOTIFY photosChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY warningChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool checkingPhotos READ checkingPhotos NOTIFY checkingPhotosChanged)
    Q_PROPERTY(VideoSentTicketList *sentHistory READ sentHistoryList CONSTANT)
    Q_PROPERTY(bool historyEmpty READ historyEmpty NOTIFY historyChanged)
    Q_PROPERTY(QString chatURL READ chatURL CONSTANT)

public:
    using SentTicket = VideoAccountSupportTicket;

    struct Photo
    {
        QUuid id;
        QUrl url;
        QImage thumbnail; // 100 × 70
    };

    // Over the given store, or the application's when none is given (as the view makes it).
    explicit VideoSupportTicketModel(SettingsStore *defaults = nullptr, QObject *parent = nullptr);
    ~VideoSupportTicketModel() override;

    static const QStringList &supportTopics();

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString topic() const { return m_topic; }
    void setTopic(const QString &topic);
    QString customTitle() const { return m_customTitle; }
    void setCustomTitle(const QString &title);
    QString details() const { return m_details; }
    void setDetails(const QString &details);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    bool emailHint() const;
    QStringList topics() const { return supportTopics(); }
    const QList<Photo> &photos() const { return m_photos; }
    QVariantList photoRows() const;
    QString warning() const { return m_warning; }
    QString status() const { return m_status; }
    bool sending() const { return m_sending; }
    bool checkingPhotos() const { return m_checkingPhotos; }
    VideoSentTicketList *sentHistoryList() const { return m_history; }
    const QList<SentTicket> &sentHistory() const { return m_history->tickets(); }
    bool historyEmpty() const { return m_history->rowCount() == 0; }
    QString chatURL() const;

    // The title that is validated, sent and recorded: the trimmed own title, else the topic ("Other /
    // Custom" asks for an own title, so it gives none).
    QString effectiveTitle() const;
    // The first thing wrong with the form, or nothing.
    std::optional<QString> validationMessage() const;

    // Checks the picked files off the main thread and attaches them all, or none of them with a warning.
    // Attach and Send wait while a pick is checked.
    Q_INVOKABLE void attachPhotos(const QList<QUrl> &urls);
    Q_INVOKABLE void removePhoto(const QString &id);
    // Validates and sends; a second call while sending is ignored.
    Q_INVOKABLE void submit();
    void recordSentTicket(const QString &title, const QString &details, const QString &email, qint64 photoCount,
                          const QDateTime &sentAt);
    Q_INVOKABLE void clearSentHistory();
    Q_INVOKABLE void reloadSentHistory();
    Q_INVOKABLE void openSupportChat();
    // The sending time in the interface language's locale.
    Q_INVOKABLE QString sentDateText(const QDateTime &sentAt, const QString &language) const;

    // The form service and the time it may stay silent; tests use a short limit.
    void setIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }

signals:
    void nameChanged();
    void topicChanged();
    void customTitleChanged();
    void detailsChanged();
    void emailChanged();
    void photosChanged();
    void warningChanged();
    void statusChanged();
    void sendingChanged();
    void checkingPhotosChanged();
    void historyChanged();

private:
    void setWarning(const QString &text);
    void setStatus(const QString &text);
    void setSending(bool sending);
    void setCheckingPhotos(bool checking);
    void setHistory(const QList<SentTicket> &tickets);
    void finishSubmission(const QString &title, const QString &details, const QString &email, qint64 photoCount);
    void failSubmission(const QString &text);

    QString m_name;
    QString m_topic;
    QString m_customTitle;
    QString m_details;
    QString m_email;
    QList<Photo> m_photos;
    QString m_warning;
    QString m_status;
    bool m_sending = false;
    bool m_checkingPhotos = false;
    QPointer<SettingsStore> m_defaults;
    VideoSentTicketList *m_history;
    std::optional<QUrl> m_endpoint;
    std::chrono::milliseconds m_idleLimit = std::chrono::seconds(60);
};
