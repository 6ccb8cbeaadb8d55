#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "TransferOwnerMark.h"

#include <chrono>
#include <functional>
#include <memory>

class QEventLoop;
class QNetworkReply;
class VideoDownloadCancellation;
class DirectTransferControl;

// The file name a direct link is saved under: the decoded last path component, or "video.mp4" when
// that is empty, holds a control character or "/", starts with ".", or is longer than 255 bytes.
QString directTransferFileName(const QUrl &url);

// Fetches a link that points straight at a media file, without yt-dlp, reporting progress in the same
// marker lines as yt-dlp. The body goes into a hidden ".<name>.partial-<UUID>" file beside the
// destination and is moved into place only when the server answered 2xx and everything arrived. A name
// already taken by a file saved from another link gets " (2)", " (3)"… before its extension; the same
// link saved again replaces its earlier file.
class DirectVideoTransfer : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    DirectVideoTransfer(QString destination, std::function<void(const QString &)> progress,
                        std::shared_ptr<VideoDownloadCancellation> cancellation);
    ~DirectVideoTransfer() override;

    // Runs the whole transfer on the calling thread in a local event loop and returns the result text:
    // "SAVED:" + path, "Download cancelled.", or a message. Call once, on a thread that is free to block.
    // The transfer gives up after `idleLimit` without data; time spent paused does not count.
    QString run(const QUrl &url, std::chrono::milliseconds idleLimit = std::chrono::seconds(30));

    // Reports `written` of `expected` bytes (expected <= 0: unknown), at most four times a second; the
    // first report and the one that completes the file are always made.
    void didWriteData(qint64 written, qint64 expected, Clock::time_point now = Clock::now());

    const QString &result() const { return m_result; }

private:
    friend class DirectTransferControl;
    void readAvailable();
    void replyFinished();
    void didComplete();
    void commit();
    void fail(const QString &text);
    void setPaused(bool paused);
    void cancelRequested();

    QString m_destination;
    std::function<void(const QString &)> m_progress;
    std::shared_ptr<VideoDownloadCancellation> m_cancellation;
    std::shared_ptr<DirectTransferControl> m_control;
    QString m_result = QStringLiteral("Download failed.");
    Clock::time_point m_lastSample = Clock::now();
    qint64 m_sampledBytes = 0;
    double m_sampledSpeed = 0;

    QString m_origin;
    QNetworkReply *m_reply = nullptr;
    QEventLoop *m_loop = nullptr;
    QTimer m_idle;
    QFile m_staged;
    std::optional<TransferOwnerMark> m_stagedMark; // held until the staged file is gone
    qint64 m_written = 0;
    qint64 m_expected = -1;
    qint64 m_refusedBytes = 0;
    bool m_statusChecked = false;
    bool m_paused = false;
    bool m_finishPending = false; // the reply ended while paused; completion waits for the resume
    bool m_done = false;
    enum class Stop { None, Cancelled, TimedOut, Refused, Failed } m_stop = Stop::None;
};
