/*
 * Keeps a session token on disk as an AES-256-GCM box bound to this machine. Loading, saving and
 * removing are queued on a one-thread pool and answered through futures. Saving checks the token,
 * obtains the key, seals and replaces the file; loading opens the box and checks the token again.
 * The sealing key itself is not stored: it is derived on each use from 32 random bytes, held in
 * the keyring or in a key file beside the session, with the device identity as salt.
 */
#include "VideoCloudEncryptedSession.h"

#include "AppPaths.h"
#include "VideoCloudCrypto.h"
#include "VideoCloudDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Authenticated with each box, so a box sealed under one value does not open under another.
const QByteArray associatedData = QByteArrayLiteral("v1");
// The HKDF label; fixed for every derivation.
const QByteArray derivationLabel = QByteArrayLiteral("Tavrin cloud session v1");
static_assert(sizeof("Tavrin cloud session v1") - 1 == 23);

VideoCloudError fileError(const QString &verb, const QString &path, int code)
{
    return VideoCloudError::fileSystem(
        QStringLiteral("Could not %1 “%2”: %3").arg(verb, QFileInfo(path).fileName(), qt_error_string(code)));
}

// Creates the folder and any missing parents with mode 0700; existing folders stay as they are.
VideoCloudResult<void> makeFolders(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    // Walks up to the nearest existing folder, putting parents in front of children. With only /a
    // present, /a/b/c yields /a/b and then /a/b/c, the order mkdir needs.
    for (QString path = absolute; !QFileInfo(path).isDir(); path = QFileInfo(path).path()) {
        if (path == QLatin1String("/") || path.isEmpty())
            break;
        missing.prepend(path);
    }
    for (const QString &path : missing) {
        const QByteArray native = QFile::encodeName(path);
        // EEXIST is accepted because the folder may have appeared since the walk. The umask can
        // narrow mkdir's mode, so chmod sets it explicitly.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return fileError(QStringLiteral("create the folder"), path, errno);
        ::chmod(native.constData(), 0700);
    }
    // Catches a path occupied by something other than a folder, for which mkdir also reports
    // EEXIST.
    if (!QFileInfo(absolute).isDir())
        return fileError(QStringLiteral("create the folder"), absolute, ENOTDIR);
    return {};
}

VideoCloudResult<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return VideoCloudError::fileSystem(
            QStringLiteral("Could not read “%1”: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only the error state tells a broken
    // read from a short file.
    if (file.error() != QFileDevice::NoError)
        return VideoCloudError::fileSystem(
            QStringLiteral("Could not read “%1”: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return bytes;
}

// lstat does not follow links, so a dangling link counts as present. For the key file that leads
// to a read error instead of a newly made key.
bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

// An empty deviceID selects the real machine identity. The keyring may be null; the key file then
// holds the key material.
VideoCloudEncryptedSession::VideoCloudEncryptedSession(const QString &file, DeviceID deviceID,
                                                       std::shared_ptr<VideoCloudKeyring> keyring)
    : m_file(file),
      m_keyFile(QFileInfo(file).dir().filePath(QStringLiteral("cloud-session.key"))),
      m_deviceID(deviceID ? std::move(deviceID) : DeviceID(&VideoCloudDevice::deviceIdentity)),
      m_keyring(std::move(keyring))
{
    // One thread: operations never overlap and run in the order they were asked for.
    m_queue.setMaxThreadCount(1);
}

// Queued work captures this and uses the members, so it has to finish before they are destroyed.
VideoCloudEncryptedSession::~VideoCloudEncryptedSession()
{
    waitForIdle();
}

void VideoCloudEncryptedSession::waitForIdle()
{
    m_queue.waitForDone();
}

QString VideoCloudEncryptedSession::defaultFile()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/cloud-session.enc");
}

bool VideoCloudEncryptedSession::isValidToken(const QByteArray &token)
{
    if (token.size() != 64)
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The promise is shared because QPromise cannot be copied, while the queued callable may have to
// be. The result is added before finish(), so whoever waits on the future finds it there.
template <typename R>
QFuture<R> VideoCloudEncryptedSession::enqueue(std::function<R()> work)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    m_queue.start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

QFuture<VideoCloudResult<std::optional<QString>>> VideoCloudEncryptedSession::load()
{
    return enqueue<VideoCloudResult<std::optional<QString>>>([this] { return loadNow(); });
}

QFuture<VideoCloudResult<void>> VideoCloudEncryptedSession::save(const QString &token)
{
    return enqueue<VideoCloudResult<void>>([this, token] { return saveNow(token); });
}

QFuture<VideoCloudResult<void>> VideoCloudEncryptedSession::remove()
{
    return enqueue<VideoCloudResult<void>>([this] { return removeNow(); });
}

// Only saving passes create as true. Loading must not make a key, since a fresh one could not open
// the existing box. New material is stored before it is used, and a failed store ends the call, so
// nothing is sealed under a key that would be lost.
VideoCloudResult<QByteArray> VideoCloudEncryptedSession::key(bool create)
{
    std::optional<QByteArray> material;
    bool keyringAnswered = false;
    // The key file wins: it exists only when the key was made while no keyring answered, so it is the
    // newer of the two.
    if (exists(m_keyFile)) {
        auto bytes = readWholeFile(m_keyFile);
        if (!bytes.ok())
            return bytes.error();
        material = bytes.value();
    } else if (m_keyring) {
        const VideoCloudKeyring::Lookup lookup = m_keyring->read(m_keyFile);
        // Every status but Unavailable counts as an answer and lets new material be offered to the
        // keyring.
        keyringAnswered = lookup.status != VideoCloudKeyring::Status::Unavailable;
        if (lookup.status == VideoCloudKeyring::Status::Found)
            material = lookup.secret;
    }
    // Stored material of the wrong length is refused even when create is true; it is not silently
    // replaced.
    if (material && material->size() != VideoCloudCrypto::keySize)
        return VideoCloudError::failure(VideoCloudText::sessionKeyInvalid);
    if (!material) {
        if (!create)
            return VideoCloudError::failure(VideoCloudText::sessionKeyMissing);
        material = VideoCloudCrypto::randomBytes(VideoCloudCrypto::keySize);
        if (!material)
            return VideoCloudError::crypto(QStringLiteral("The system’s random source failed."));
        // keyringAnswered is true only if m_keyring was used above, so the short circuit also
        // guards the null pointer. A refused keyring write falls back to the key file.
        if (!keyringAnswered || !m_keyring->write(m_keyFile, *material)) {
            const auto written = writeProtected(*material, m_keyFile);
            if (!written.ok())
                return written.error();
        }
    }
    const auto identity = m_deviceID();
    if (!identity.ok())
        return identity.error();
    // With the identity as salt, the same material on a machine with another id derives a
    // different key, and the box fails to authenticate there.
    const auto derived = VideoCloudCrypto::hkdfSha256(*material, identity.value().toUtf8(), derivationLabel,
                                                      VideoCloudCrypto::keySize);
    if (!derived)
        return VideoCloudError::crypto(QStringLiteral("The session key could not be derived."));
    return *derived;
}

// Writes a temporary file, syncs it and renames it over the target, so a failure before the rename
// leaves the old content in place.
VideoCloudResult<void> VideoCloudEncryptedSession::writeProtected(const QByteArray &bytes, const QString &target)
{
    const QString folder = QFileInfo(target).path();
    const auto folders = makeFolders(folder);
    if (!folders.ok())
        return folders;
    // It lies in the target's own folder because rename works only within one file system.
    const QString temporary =
        folder + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    // O_EXCL refuses a name that already exists, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fileError(QStringLiteral("save"), target, EACCES);

    VideoCloudResult<void> result;
    if (::fchmod(fd, 0600) != 0) {
        result = fileError(QStringLiteral("save"), target, errno);
        ::close(fd);
    } else {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        // One write may take only part of the data: if 40 of 92 bytes go out, the next round
        // offers the other 52. An interrupted call is repeated, and a result of 0 becomes EIO so
        // the loop cannot spin.
        while (left > 0 && result.ok()) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                result = fileError(QStringLiteral("save"), target, written < 0 ? errno : EIO);
            else
                data += written, left -= written;
        }
        // The contents are flushed before the rename, so the target's name is not given to data
        // that is still only in memory.
        if (result.ok() && ::fsync(fd) != 0)
            result = fileError(QStringLiteral("save"), target, errno);
        // Closes the descriptor even after a failed write, but keeps the earlier error if there is
        // one.
        if (::close(fd) != 0 && result.ok())
            result = fileError(QStringLiteral("save"), target, errno);
    }
    if (result.ok()) {
        if (const int code = replaceFile(temporary, target); code != 0)
            result = fileError(QStringLiteral("save"), target, code);
    }
    // Whatever happened, no temporary file stays behind (after a rename there is none to remove).
    ::unlink(nativeTemporary.constData());
    return result;
}

// Returns 0 or the errno value. POSIX rename replaces an existing target in one step.
int VideoCloudEncryptedSession::replaceFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    return 0;
}

VideoCloudResult<std::optional<QString>> VideoCloudEncryptedSession::loadNow()
{
    // No file is a success with an empty value, which keeps "nothing saved" apart from a failed
    // load.
    if (!exists(m_file))
        return std::optional<QString>();
    if (::chmod(QFile::encodeName(m_file).constData(), 0600) != 0)
        return fileError(QStringLiteral("protect"), m_file, errno);
    const auto sealed = readWholeFile(m_file);
    if (!sealed.ok())
        return sealed.error();
    // A box under 28 bytes is rejected before the key is looked up. open() tests the size before
    // the key, so the empty key here still yields the size error.
    if (sealed.value().size() < VideoCloudCrypto::nonceSize + VideoCloudCrypto::tagSize)
        return VideoCloudCrypto::open({}, sealed.value(), associatedData).error();
    const auto key = this->key(false);
    if (!key.ok())
        return key.error();
    const auto plaintext = VideoCloudCrypto::open(key.value(), sealed.value(), associatedData);
    if (!plaintext.ok())
        return plaintext.error();
    // Authentication proves only that the box was sealed with this key, so the content must still
    // have the form of a token.
    if (!isValidToken(plaintext.value()))
        return VideoCloudError::failure(VideoCloudText::savedSessionInvalid);
    return std::optional<QString>(QString::fromLatin1(plaintext.value()));
}

// The token is checked before key(true) runs, so a malformed one creates no key and leaves the
// saved session untouched.
VideoCloudResult<void> VideoCloudEncryptedSession::saveNow(const QString &token)
{
    // Checked on the text, so a full-width digit cannot pass as an ASCII one after encoding.
    if (token.size() != 64 || !isValidToken(token.toUtf8()))
        return VideoCloudError::failure(VideoCloudText::invalidSessionToken);
    const auto key = this->key(true);
    if (!key.ok())
        return key.error();
    const auto sealed = VideoCloudCrypto::seal(key.value(), token.toUtf8(), associatedData);
    if (!sealed)
        return fileError(QStringLiteral("save"), m_file, EIO);
    return writeProtected(*sealed, m_file);
}

// Removing an absent session succeeds. The key material stays, and a later save uses it again.
VideoCloudResult<void> VideoCloudEncryptedSession::removeNow()
{
    if (exists(m_file) && ::unlink(QFile::encodeName(m_file).constData()) != 0)
        return fileError(QStringLiteral("delete"), m_file, errno);
    return {};
}
