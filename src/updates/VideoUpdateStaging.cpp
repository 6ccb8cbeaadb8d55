#include "VideoUpdateStaging.h"

#include "AppPaths.h"
#include "BuildInfo.h"
#include "ChildProcess.h"
#include "VideoDownloadCancellation.h"
#include "VideoInstallScript.h"
#include "VideoReleaseBundle.h"
#include "VideoReleaseManifest.h"
#include "VideoReleaseService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

namespace VideoUpdateStaging {

namespace {

using Kind = VideoReleaseError::Kind;

constexpr int RequestTimeoutMs = 60 * 1000;
constexpr int TransferTimeoutMs = 900 * 1000;

bool cancelled(const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    return cancellation && cancellation->isCancelled();
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Downloads `url` into `target`, stopping past `expectedBytes`. Runs its own event loop on this thread.
std::optional<VideoReleaseError> download(const QUrl &url, qint64 expectedBytes, const QString &target,
                                          const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return VideoReleaseError(Kind::FileSystem, file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    std::unique_ptr<QNetworkAccessManager> session(VideoReleaseService::makeSession(nullptr));
    QNetworkReply *reply = session->get(VideoReleaseService::makeRequest(url, RequestTimeoutMs));

    std::optional<VideoReleaseError> failure;
    QEventLoop loop;
    auto fail = [&](VideoReleaseError error) {
        if (!failure)
            failure = std::move(error);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (file.size() + chunk.size() > expectedBytes)
            return fail(VideoReleaseError(Kind::CannotDecodeContentData)); // longer than announced
        if (file.write(chunk) != chunk.size())
            return fail(VideoReleaseError(Kind::FileSystem, file.errorString()));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer whole;
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, &loop,
                     [&] { fail(VideoReleaseError(Kind::Network, QStringLiteral("The request timed out."))); });
    whole.start(TransferTimeoutMs);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled(cancellation))
            fail(VideoReleaseError(Kind::Network, QStringLiteral("The download was cancelled.")));
    });
    watch.start(100);
    if (!reply->isFinished())
        loop.exec();

    if (!failure)
        failure = VideoReleaseService::replyError(reply);
    delete reply;
    if (!failure && !file.flush())
        failure = VideoReleaseError(Kind::FileSystem, file.errorString());
    file.close();
    return failure;
}

std::optional<VideoReleaseError> unpackZip(const QString &archive, const QString &stage,
                                           const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    const auto names = runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-Z1"), archive}, cancellation);
    if (!names.ok())
        return names.error();
    if (!isSafeArchiveListing(splitLines(names.value())))
        return VideoReleaseError(Kind::CannotDecodeContentData);
    const auto listing = runTool(QStringLiteral("/usr/bin/zipinfo"), {QStringLiteral("-l"), archive}, cancellation);
    if (!listing.ok())
        return listing.error();
    for (const QString &line : splitLines(listing.value()))
        if (line.startsWith(QLatin1Char('l'))) // a symbolic link in the long listing
            return VideoReleaseError(Kind::CannotDecodeContentData);
    // Without -K, unzip drops set-id bits; the folder check below refuses anything else odd.
    const auto unpacked = runTool(QStringLiteral("/usr/bin/unzip"),
                                  {QStringLiteral("-qq"), archive, QStringLiteral("-d"), stage}, cancellation);
    if (!unpacked.ok())
        return unpacked.error();
    return std::nullopt;
}

} // namespace

QString updatesDirectory()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/Updates");
}

bool isSafeArchiveListing(const QStringList &names)
{
    if (names.isEmpty() || names.size() >= 50000)
        return false;
    for (const QString &name : names) {
        const QStringList components = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || components.contains(QStringLiteral("..")) || components.isEmpty()
            || !components.first().endsWith(QLatin1String(".app")))
            return false;
    }
    return true;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    QString current;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x0a || u == 0x0b || u == 0x0c || u == 0x0d || u == 0x85 || u == 0x2028 || u == 0x2029) {
            if (!current.isEmpty())
                lines.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QString hexDigest(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

VideoReleaseResult<QString> runTool(const QString &program, const QStringList &arguments,
                                    const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    QStringList lines;
    const ChildRunResult result = runChildProcess({program, arguments, {}, true}, cancellation,
                                                  [&](const QString &line) { lines.append(line); });
    if (!result.launched)
        return VideoReleaseError(Kind::FileSystem, result.launchError);
    if (!result.exit.succeeded())
        return VideoReleaseError(Kind::CannotCreateFile);
    return lines.join(QLatin1Char('\n'));
}

VideoReleaseResult<QString> prepareUpdate(const QString &bundlePath, const VideoPublicRelease &release,
                                          const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    if (release.validate())
        return VideoReleaseError::unverifiedRelease();

    // Only a folder directly in the install root updates itself; packages, build trees and copies
    // elsewhere belong to whoever put them there.
    const QString app = canonical(bundlePath);
    const QString root = canonical(VideoReleaseService::installRoot());
    if (app.isEmpty() || root.isEmpty() || QFileInfo(app).absolutePath() != root)
        return VideoReleaseError(Kind::UnsupportedURL);
    const auto installed = VideoBundleInfo::read(app);
    if (!installed || installed->identifier != VideoReleaseService::BundleIdentifier
        || installed->version != BuildInfo::version() || installed->build != BuildInfo::buildNumber()
        || !VideoReleaseBundle::isPlainFileName(installed->executable)
        || !QFileInfo(app + QStringLiteral("/Contents/bin/") + VideoReleaseService::SwapHelperName).isExecutable())
        return VideoReleaseError(Kind::UnsupportedURL);
    if (!release.isNewer(BuildInfo::version(), BuildInfo::buildNumber().toLongLong()))
        return VideoReleaseError(Kind::UnsupportedURL);

    QString error;
    if (!AppPaths::ensurePrivateDirectory(AppPaths::applicationSupportDirectory(), &error))
        return VideoReleaseError(Kind::FileSystem, error);
    const QString workFolder = updatesDirectory() + QLatin1Char('/')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!AppPaths::ensurePrivateDirectory(workFolder, &error))
        return VideoReleaseError(Kind::FileSystem, error);

    const QString archive = workFolder + QStringLiteral("/release.") + release.archiveExtension();
    const QString partial = archive + QStringLiteral(".partial");
    if (auto failure = download(release.downloadURL, release.bytes, partial, cancellation)) {
        QFile::remove(partial);
        return *failure;
    }
    if (!QFile::rename(partial, archive))
        return VideoReleaseError(Kind::FileSystem, QStringLiteral("The downloaded archive could not be moved."));
    return verifyAndStage(archive, release, workFolder, app, VideoReleaseService::publicKey(), cancellation);
}

VideoReleaseResult<QString> verifyAndStage(const QString &archive, const VideoPublicRelease &release,
                                           const QString &workFolder, const QString &bundlePath,
                                           const QByteArray &publicKey,
                                           const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return VideoReleaseError(Kind::FileSystem, file.errorString());
    if (file.size() != release.bytes)
        return VideoReleaseError(Kind::CannotDecodeContentData);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return VideoReleaseError(Kind::FileSystem, file.errorString());
    file.close();
    if (hexDigest(hash.result()) != release.sha256.toLower())
        return VideoReleaseError(Kind::CannotDecodeContentData);

    const QString stage = workFolder + QStringLiteral("/stage");
    if (!QDir().mkpath(stage))
        return VideoReleaseError(Kind::FileSystem, QStringLiteral("The folder “stage” could not be created."));
    // Disk images cannot be mounted without privileges here; install() refuses them before downloading.
    if (release.archiveExtension() != QLatin1String("zip"))
        return VideoReleaseError(Kind::UnsupportedURL);
    if (auto failure = unpackZip(archive, stage, cancellation))
        return *failure;
    if (cancelled(cancellation))
        return VideoReleaseError(Kind::CannotCreateFile);

    const QStringList entries = QDir(stage).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.size() != 1 || QFileInfo(entries.first()).suffix() != QLatin1String("app"))
        return VideoReleaseError(Kind::CannotDecodeContentData);
    const QString staged = stage + QLatin1Char('/') + entries.first();
    if (!QFileInfo(staged).isDir() || QFileInfo(staged).isSymLink())
        return VideoReleaseError(Kind::CannotDecodeContentData);

    if (auto failure = VideoReleaseManifest::verifyFolder(staged, publicKey))
        return *failure;

    const auto running = VideoBundleInfo::read(bundlePath);
    const auto info = VideoBundleInfo::read(staged);
    if (!running || !info || info->identifier != running->identifier || info->version != release.version
        || info->build != QString::number(release.build))
        return VideoReleaseError(Kind::CannotDecodeContentData);
    // The script starts this name; it must be one file of the verified folder's bin.
    const QFileInfo program(VideoReleaseBundle::executablePath(staged, info->executable));
    if (!VideoReleaseBundle::isPlainFileName(info->executable) || !program.isFile() || !program.isExecutable())
        return VideoReleaseError(Kind::CannotDecodeContentData);

    VideoInstallScript::Inputs inputs;
    inputs.source = staged;
    inputs.app = bundlePath;
    inputs.workFolder = workFolder;
    inputs.executable = info->executable;
    inputs.runningExecutable = running->executable;
    const QString script = workFolder + QStringLiteral("/install.sh");
    QSaveFile out(script);
    if (!out.open(QIODevice::WriteOnly) || out.write(VideoInstallScript::makeInstallScript(inputs).toUtf8()) < 0
        || !out.commit())
        return VideoReleaseError(Kind::FileSystem, out.errorString());
    return script;
}

} // namespace VideoUpdateStaging
