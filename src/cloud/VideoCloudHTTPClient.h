#pragma once

#include "VideoCloudAPI.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <chrono>

// The client of the account service: JSON over https under /api/downloader/. Every request carries the
// same headers (JSON content type, user agent, the two device headers and, when signed in, the bearer
// token), is never cached, sends and keeps no cookies, and is bounded in time and size. Replies are
// mapped to the account's error kinds and decoded strictly.
class VideoCloudHTTPClient : public QObject, public VideoCloudAPI
{
    Q_OBJECT
public:
    struct Limits
    {
        std::chrono::milliseconds request{20000};   // without any data moving
        std::chrono::milliseconds transfer{25000};  // for the whole exchange
        qint64 replyBytes = 8 * 1024 * 1024;        // a larger reply is not read
    };

    explicit VideoCloudHTTPClient(QObject *parent = nullptr) : VideoCloudHTTPClient(Limits(), parent) {}
    explicit VideoCloudHTTPClient(Limits limits, QObject *parent = nullptr);

    QNetworkAccessManager *session() const { return m_session; }

    QFuture<VideoCloudResult<VideoCloudAuthReply>> emailSignIn(const QString &email,
                                                             const QString &password) override;
    QFuture<VideoCloudResult<VideoCloudAuthReply>> exchangeCode(const QString &code,
                                                              const QString &verifier) override;
    QFuture<VideoCloudResult<VideoCloudSyncReply>> sync(const QString &token, const QList<VideoCloudItem> &items,
                                                       const std::optional<QString> &cursor) override;
    QFuture<VideoCloudResult<VideoCloudSupportSyncResult>>
    syncSupportTickets(const QString &token, const QList<VideoAccountSupportTicket> &tickets,
                       const std::optional<QString> &supportCursor) override;
    QFuture<VideoCloudResult<void>> deleteHistory(const QString &token) override;
    QFuture<void> logout(const QString &token) override;
    QFuture<VideoCloudResult<QList<VideoLoginDevice>>>
    loginActivity(const QString &token, bool signOutOthers, const std::optional<QString> &device) override;

    // The headers every account request carries; the account's own settings requests use them too.
    static void setStandardHeaders(QNetworkRequest &request, const std::optional<QString> &token);

    // What a finished exchange means. `status` is absent when the reply was not HTTP; `oversized`
    // says the body went past the size limit and was not read.
    static VideoCloudResult<QByteArray> mapReply(std::optional<int> status, bool hadToken,
                                                 const QByteArray &body, bool oversized);

    // The account page that starts a browser sign-in: origin + "/account/" with "app_callback",
    // "state", the S256 "challenge" of the attempt's verifier and, when given, "provider".
    static QUrl browserSignInURL(const std::optional<VideoCloudProvider> &provider,
                                 const VideoCloudBrowserAttempt &attempt);
    // Base64url without padding of the SHA-256 digest of the verifier (43 characters).
    static QString codeChallenge(const QString &verifier);

    // One finished exchange, before its status is given any meaning.
    struct Exchange
    {
        std::optional<int> status; // absent when the reply was not HTTP
        QByteArray body;           // at most one byte past the size limit
        bool oversized = false;    // the body went past the limit and was not read
        std::optional<VideoCloudError> transport; // the exchange itself failed or ran out of time
    };
    // Sends the request and reads its reply within the size limit and the whole-exchange time limit
    // (the request's own transfer time-out is the idle limit). The account's own settings requests
    // use it too.
    static QFuture<Exchange> exchange(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                      const QByteArray &verb, const std::optional<QByteArray> &body,
                                      const Limits &limits);

    // A support ticket on the wire.
    struct WireTicket
    {
        QString id;       // upper-case canonical UUID
        QString title;
        QString sentAt;   // internet date-time text
        QString message;
        QString email;
        qint64 photoCount = 0;

        static WireTicket from(const VideoAccountSupportTicket &ticket);
        static VideoCloudResult<WireTicket> fromJson(const QJsonValue &value);
        QJsonObject toJson() const;
        // Fails with "Invalid support history date." when sentAt is not an internet date-time.
        VideoCloudResult<VideoAccountSupportTicket> toTicket() const;
    };

    // Request bodies and reply readers, public for the tests.
    static QByteArray historyPayload(const QList<VideoCloudItem> &items);
    static QByteArray supportPayload(const QList<VideoAccountSupportTicket> &tickets,
                                     const std::optional<QString> &supportCursor);
    static VideoCloudResult<VideoCloudSupportSyncResult> readSupportReply(const QByteArray &body);
    static VideoCloudResult<QList<VideoLoginDevice>> readActivityReply(const QByteArray &body);

private:
    // Sends one request and maps its reply; the body of a successful reply is the result.
    QFuture<VideoCloudResult<QByteArray>> send(const QUrl &url, const QByteArray &method,
                                               const std::optional<QByteArray> &body,
                                               const std::optional<QString> &token);

    Limits m_limits;
    QNetworkAccessManager *m_session;
};
