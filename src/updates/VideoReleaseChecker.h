#pragma once

#include "VideoPublicRelease.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class VideoDownloadCancellation;

// The model behind the Updates page: checks the release feed and installs a newer release. Lives on the
// main thread; the preparation of an update runs on a worker thread and hands its result back here.
class VideoReleaseChecker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool installing READ installing NOTIFY installingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasLatest READ hasLatest NOTIFY latestChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY latestChanged)
    Q_PROPERTY(QString latestSha256 READ latestSha256 NOTIFY latestChanged)
    Q_PROPERTY(QString runningVersion READ runningVersion CONSTANT)

public:
    explicit VideoReleaseChecker(QObject *parent = nullptr);
    ~VideoReleaseChecker() override;

    bool checking() const { return m_checking; }
    bool installing() const { return m_installing; }
    QString message() const { return m_message; }
    const std::optional<VideoPublicRelease> &latest() const { return m_latest; }
    bool hasLatest() const { return m_latest.has_value(); }
    QString latestVersion() const { return m_latest ? m_latest->version : QString(); }
    QString latestSha256() const { return m_latest ? m_latest->sha256 : QString(); }
    QString runningVersion() const;

    // Fetches the feed; ignored while a check or an installation runs. Emits checkFinished at its end.
    Q_INVOKABLE void check();
    // Installs `latest`; ignored while installing or without a newer release. Emits installFinished when
    // the attempt ends without quitting the program.
    Q_INVOKABLE void install();

    // The install folder the program runs from (found from its executable unless set).
    void setRunningBundle(const QString &path) { m_runningBundle = path; }

signals:
    void checkingChanged();
    void installingChanged();
    void messageChanged();
    void latestChanged();
    void checkFinished();
    void installFinished();

private:
    void setChecking(bool value);
    void setInstalling(bool value);
    void setMessage(const QString &value);
    void setLatest(const std::optional<VideoPublicRelease> &value);
    void finishCheck(QNetworkReply *reply, std::optional<VideoReleaseError> failure);
    void endCheck();
    void failInstall(const VideoReleaseError &error);
    void launchScript(const QString &script);

    bool m_checking = false;
    bool m_installing = false;
    QString m_message;
    std::optional<VideoPublicRelease> m_latest;
    std::optional<QString> m_runningBundle;
    QPointer<QNetworkAccessManager> m_session;
    std::shared_ptr<VideoDownloadCancellation> m_preparation;
};
