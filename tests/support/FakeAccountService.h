#pragma once

#include "FixtureServer.h"
#include "TestCertificates.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

namespace tavrin::test {

// One request to the fake, as it arrived.
struct AccountRequest
{
    QString method;
    QString endpoint;                // the path after /api/downloader/; the account page: "/account/"
    QString query;                   // raw, still percent-encoded; empty when none
    QMap<QString, QString> params;   // decoded query items
    QHash<QString, QString> headers; // names in lower case
    QByteArray body;

    QJsonObject json() const; // the body as a JSON object (empty when it is not one)
};

// A fake of the account service over TLS on 127.0.0.1, for the cloud tests. It speaks the protocol of
// the real one under /api/downloader/ (email-signin, auth, sync, logout, activity, profile, security,
// control), keeps accounts, sessions, histories, support tickets and login devices in memory, records
// every request, and answers with trouble on demand. It reads the JSON bodies itself (not through the
// program's records), so the wire form is checked independently.
//
// Its account page GET /account/ stands for a browser sign-in that succeeds at once: it checks the
// query the application sends and answers 302 to the application's return link
// tavrin://auth?state=…&code=… for the account set with signInInBrowser().
class FakeAccountService
{
public:
    enum class Trouble {
        Unauthorized,       // 401 {"error": …}
        MFARequired,        // 428 {"error": …}
        Lockout,            // 429 {"error": …, "retryAt": ms since 1970}
        LockoutWithoutDate, // 429 {"error": …}
        ServerErrorHtml,    // 500 with an HTML page
        Slow,               // the normal answer after a delay (troubleDelay)
        MalformedBody,      // 200 with a cut-off JSON body
    };

    struct Account
    {
        QString id;
        QString email;
        QString password;
        QString name;
    };

    FakeAccountService();
    ~FakeAccountService();

    bool start(QString *error = nullptr);
    void stop() { m_server->stop(); }
    QString origin() const; // https://127.0.0.1:<port>
    QString caFile() const { return m_certificates.caFile(); }
    // Points this process at the fake: the origin variable, and the CA file that test builds trust.
    void useInThisProcess() const;

    Account addAccount(const QString &email, const QString &password, const QString &name);
    QString issueToken(const QString &userID); // a session as if signed in
    // What the account page hands back to the app after a browser sign-in with this code challenge.
    QString issueBrowserCode(const QString &userID, const QString &challenge);
    void revokeToken(const QString &token);
    // The account the account page signs in (none: the page answers 400).
    void signInInBrowser(const QString &userID);

    // The next `times` requests to endpoint (any method) get this trouble instead of their answer.
    // "sync:history" and "sync:support" aim at one kind of sync request only.
    void failNext(const QString &endpoint, Trouble trouble, int times = 1);
    // The next `times` requests to endpoint get exactly this answer.
    void answerNext(const QString &endpoint, int status, const QByteArray &body,
                    const std::string &contentType = "application/json", int times = 1,
                    const QList<QPair<std::string, std::string>> &headers = {});
    // The next `times` requests to endpoint are held for `delay` before they are answered (with their
    // scripted answer or trouble, if any).
    void delayNext(const QString &endpoint, std::chrono::milliseconds delay, int times = 1);
    void setTroubleDelay(std::chrono::milliseconds delay) { m_troubleDelay = delay; }
    qint64 lockoutRetryAtMs() const { return m_lockoutRetryAt; }

    // The security endpoint: the one code it takes for every confirmation, and the link of a setup.
    static inline const QString securityCode = QStringLiteral("123456");
    static inline const QString setupLink =
        QStringLiteral("otpauth://totp/Tavrin:ana%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=Tavrin");
    void setEmailConfigured(bool on) { m_emailConfigured = on; }

    void setPageSize(int items) { m_pageSize = items; }
    // Every support reply names a further page, without end.
    void setEndlessSupportCursors(bool on) { m_endlessSupportCursors = on; }
    QList<QJsonObject> history(const QString &userID) const; // newest first
    void addHistory(const QString &userID, const QJsonObject &item);
    QList<QJsonObject> supportTickets(const QString &userID) const;
    void addSupportTicket(const QString &userID, const QJsonObject &ticket);
    // Ids of uploads the service will refuse to accept (items or tickets).
    void refuse(const QString &id);
    void queueCommand(const QString &userID, const QJsonObject &command);
    QList<QJsonObject> controlReports(const QString &userID) const;
    QString userName(const QString &userID) const;

    QList<AccountRequest> requests() const;
    QList<AccountRequest> requests(const QString &endpoint) const;
    void clearRequests();

private:
    struct Scripted
    {
        QString endpoint;
        int status = 0;
        std::optional<Trouble> trouble;
        QByteArray body;
        std::string contentType;
        int times = 0;
        QList<QPair<std::string, std::string>> headers;
    };
    struct Delay
    {
        QString endpoint;
        std::chrono::milliseconds delay{0};
        int times = 0;
    };
    struct Device
    {
        QString id;
        QString token;
        QString userID;
        QString model;
        QString platform;
        QString loginAt;
        bool active = true;
    };

    void route(const std::string &method, const QString &endpoint,
               std::function<void(const AccountRequest &, httplib::Response &)> handler);
    // Applies a scripted answer or trouble; true when the request is answered.
    bool troubleAnswered(const AccountRequest &request, httplib::Response &response);
    // The signed-in user of a bearer request, or an empty id (and a 401 answer).
    QString authorize(const AccountRequest &request, httplib::Response &response);
    QString newSession(const QString &userID, const AccountRequest &request);
    QJsonObject userJson(const QString &userID) const;

    void signIn(const AccountRequest &request, httplib::Response &response);
    void exchange(const AccountRequest &request, httplib::Response &response);
    void sync(const AccountRequest &request, httplib::Response &response);
    void syncSupport(const QString &userID, const QJsonObject &body, httplib::Response &response);
    void deleteHistory(const AccountRequest &request, httplib::Response &response);
    void logout(const AccountRequest &request, httplib::Response &response);
    void activity(const AccountRequest &request, httplib::Response &response);
    void profile(const AccountRequest &request, httplib::Response &response);
    void security(const AccountRequest &request, httplib::Response &response);
    void control(const AccountRequest &request, httplib::Response &response);
    void accountPage(const AccountRequest &request, httplib::Response &response);

    TestCertificates m_certificates;
    std::unique_ptr<FixtureServer> m_server;
    std::chrono::milliseconds m_troubleDelay{3000};
    qint64 m_lockoutRetryAt = 0;

    mutable std::mutex m_mutex;
    QList<AccountRequest> m_requests;
    QList<Scripted> m_scripted;
    QList<Delay> m_delays;
    QHash<QString, Account> m_accounts;              // by id
    QHash<QString, QString> m_sessions;              // token → user id
    QHash<QString, QPair<QString, QString>> m_codes; // code → (user id, challenge)
    QHash<QString, QList<QJsonObject>> m_history;    // user id → items by arrival
    QHash<QString, QList<QJsonObject>> m_tickets;    // user id → wire tickets
    QHash<QString, QList<QJsonObject>> m_commands;
    QHash<QString, QList<QJsonObject>> m_reports;
    QList<Device> m_devices;
    struct Security
    {
        bool authenticator = false;
        bool email = false;
        QString verificationEmail;
    };
    QHash<QString, Security> m_security; // by user id
    bool m_emailConfigured = true;
    QSet<QString> m_refused;
    int m_pageSize = 50;
    bool m_endlessSupportCursors = false;
    QString m_browserAccount;
};

} // namespace tavrin::test
