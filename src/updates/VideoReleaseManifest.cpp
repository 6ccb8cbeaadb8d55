/*
 * Checks that an unpacked bundle holds exactly the files its maker signed for. verifyFolder()
 * first verifies the signature over the raw manifest bytes and only then parses them, so no entry
 * is used from an unsigned list. It then walks the folder, compares the files found with those
 * listed, and finally computes each file's digest. The first mismatch ends the work with an error.
 */
#include "VideoReleaseManifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <openssl/evp.h>

#include <filesystem>
#include <sys/stat.h>

namespace VideoReleaseManifest {

namespace {

// Caps what is read into memory before the signature has been checked.
constexpr qint64 MaxManifestBytes = 8 * 1024 * 1024;

bool isLowerHex(QByteArrayView text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isPlainRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // Splitting "a//b" or "a/" yields an empty component, so both are refused. Refusing ".." keeps
    // an entry from naming a file outside the bundle.
    for (const QString &component : path.split(QLatin1Char('/')))
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    return true;
}

std::optional<QByteArray> readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // The reported size may not match what can be read, so the read is bounded as well, with one
    // extra byte to reveal an excess.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

} // namespace

bool verifySignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // Raw Ed25519 public keys are 32 bytes and signatures 64, so an empty key fails here.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                                size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    bool valid = false;
    // Ed25519 does its own hashing, so no digest is named and the message is passed in one call.
    // EVP_DigestVerify can also return negative values for errors, hence the comparison with 1.
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1)
        valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                                 size_t(signature.size()),
                                 reinterpret_cast<const unsigned char *>(message.constData()),
                                 size_t(message.size()))
            == 1;
    // Both free functions accept null, which covers a context that could not be created.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

std::optional<QMap<QString, QString>> parse(const QByteArray &manifest)
{
    if (manifest.isEmpty() || !manifest.endsWith('\n'))
        return std::nullopt;
    QMap<QString, QString> entries;
    // Dropping the last newline keeps split() from adding an empty final line; an empty line
    // elsewhere fails the length test below.
    const QList<QByteArray> lines = manifest.chopped(1).split('\n');
    // 64 digits, two separator characters and at least one byte of path make 67, the shortest line
    // accepted.
    for (const QByteArray &line : lines) {
        // "<digest>  <path>" (text mode) or "<digest> *<path>" (binary mode), as sha256sum writes them.
        if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
            return std::nullopt;
        // Lower case matches what fileDigest() returns, since the two are later compared exactly.
        const QByteArray digest = line.left(64).toLower();
        if (!isLowerHex(digest))
            return std::nullopt;
        const QByteArray rawPath = line.mid(66);
        const QString path = QString::fromUtf8(rawPath);
        // fromUtf8() replaces invalid bytes, so converting back exposes a path that was not valid
        // UTF-8. A repeated path is refused because insert() would silently replace the earlier
        // digest.
        if (path.toUtf8() != rawPath || !isPlainRelativePath(path) || path == ManifestPath
            || path == SignaturePath || entries.contains(path))
            return std::nullopt;
        entries.insert(path, QString::fromLatin1(digest));
    }
    return entries;
}

QString fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file in blocks rather than whole. The empty text returned on failure never equals
    // a 64-digit digest, so an unreadable file counts as a mismatch.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<VideoReleaseError> verifyFolder(const QString &bundlePath, const QByteArray &publicKey)
{
    using Kind = VideoReleaseError::Kind;
    const auto manifest = readSmallFile(bundlePath + QLatin1Char('/') + ManifestPath, MaxManifestBytes);
    const auto signature = readSmallFile(bundlePath + QLatin1Char('/') + SignaturePath, 1024);
    if (!manifest || !signature)
        return VideoReleaseError(Kind::CannotDecodeContentData);
    if (!verifySignature(*manifest, *signature, publicKey))
        return VideoReleaseError(Kind::SecureConnectionFailed);
    const auto entries = parse(*manifest);
    if (!entries)
        return VideoReleaseError(Kind::CannotDecodeContentData);

    // Walk without following links: every entry must be a plain folder or a listed regular file.
    namespace fs = std::filesystem;
    const fs::path root(bundlePath.toStdString());
    QSet<QString> found;
    std::error_code error;
    // The error_code forms do not throw on file system errors; a failure ends the loop and is
    // caught by the test after it.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        struct stat status;
        // lstat() describes a link itself and not its target, so a symbolic link fails the
        // regular-file test below.
        if (::lstat(it->path().c_str(), &status) != 0)
            return VideoReleaseError(Kind::CannotDecodeContentData);
        // Tested before the folder case, so folders with these bits are refused too.
        if (status.st_mode & (S_ISUID | S_ISGID))
            return VideoReleaseError(Kind::CannotDecodeContentData);
        if (S_ISDIR(status.st_mode))
            continue;
        if (!S_ISREG(status.st_mode))
            return VideoReleaseError(Kind::CannotDecodeContentData);
        // Gives the manifest's form: under "/w/A.app", the file "/w/A.app/Contents/bin/x" becomes
        // "Contents/bin/x".
        const QString relative = QString::fromStdString(it->path().lexically_relative(root).generic_string());
        if (relative != ManifestPath && relative != SignaturePath)
            found.insert(relative);
    }
    if (error)
        return VideoReleaseError(Kind::CannotDecodeContentData);
    const QList<QString> listedPaths = entries->keys();
    // Equality works both ways: an unlisted file fails, and so does a listed file that is absent.
    // Folders are not compared.
    if (found != QSet<QString>(listedPaths.begin(), listedPaths.end()))
        return VideoReleaseError(Kind::CannotDecodeContentData);
    // Reading every file is the costliest step, so it comes last.
    for (auto it = entries->cbegin(); it != entries->cend(); ++it)
        if (fileDigest(bundlePath + QLatin1Char('/') + it.key()) != it.value())
            return VideoReleaseError(Kind::CannotDecodeContentData);
    return std::nullopt;
}

} // namespace VideoReleaseManifest
