/*
 * Checks how a session token is kept on disk: sealed in one file under a key that depends on both
 * 32 random bytes and a device identity. Test cases build a vault on paths inside a temporary
 * folder, wait for its asynchronous save, load and remove calls through the helpers, then look at
 * the files' bytes, sizes and modes. Failures are provoked by editing those files between calls,
 * by a vault subclass that can refuse the rename, and by an in-memory keyring that can be switched
 * off. The expected results separate three outcomes of a load: a token, success with nothing
 * stored, and an error.
 */
#include "CloudTestSupport.h"
#include "VideoCloudCrypto.h"
#include "VideoCloudEncryptedSession.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <sys/stat.h>

namespace {

// 64 lower-case hex characters, the length and alphabet a save accepts. The invalid tokens below
// are made from this one by changing its length or its last character.
const QString tokenA = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// Mixes both cases on purpose: a vault that normalised case would hand back a different string and
// fail the round trip.
const QString tokenB = QStringLiteral("FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210fedcba9876543210");
const QString deviceA = QStringLiteral("11111111111111111111111111111111");

// Has the shape of the vault's DeviceID callback, so it can be passed by name. The plain QString
// converts to a successful result.
VideoCloudResult<QString> identityA()
{
    return deviceA;
}

// A vault whose rename step can be made to fail, and whose derived key the test can see.
class TestVault : public VideoCloudEncryptedSession
{
public:
    // With no keyring given, a null pointer is handed on explicitly. Leaving the argument out
    // would select the base class's default keyring, and the tests that expect a key file could
    // then depend on the desktop session they run in.
    TestVault(const QString &file, DeviceID deviceID = identityA, std::shared_ptr<VideoCloudKeyring> keyring = {})
        : VideoCloudEncryptedSession(file, std::move(deviceID), std::move(keyring))
    {
    }
    // Queued work may still call replaceFile() and read renameError. Waiting here, while this
    // subclass is whole, keeps that work from outliving the member or the override; waiting in the
    // base destructor would be too late.
    ~TestVault() override { waitForIdle(); }

    // Zero means the real rename runs; another value is returned as its errno. Atomic, so a test
    // can set it whichever thread carries out the vault's work.
    std::atomic<int> renameError = 0;
    // Exposes the key that seals the token file, not the 32 bytes stored beside it. The caller
    // saves a token first, so that there is stored key material to derive from.
    VideoCloudResult<QByteArray> derivedKey() { return key(false); }

protected:
    int replaceFile(const QString &from, const QString &to) override
    {
        // An injected error returns before the real rename, so the target file stays as it was and
        // the vault has to clean up its temporary file.
        return renameError ? renameError.load() : VideoCloudEncryptedSession::replaceFile(from, to);
    }
};

// A keyring held in memory, switched on and off by the test.
class FakeKeyring : public VideoCloudKeyring
{
public:
    Lookup read(const QString &name) override
    {
        std::lock_guard lock(mutex);
        // A default Lookup stands for a keyring that does not answer, which differs from NotFound,
        // where it answers but has no such entry. The check comes first, so entries stay hidden
        // while the keyring is off.
        if (!available)
            return {};
        if (!entries.contains(name))
            return {Status::NotFound, {}};
        return {Status::Found, entries.value(name)};
    }
    bool write(const QString &name, const QByteArray &secret) override
    {
        std::lock_guard lock(mutex);
        // With available on and writable off, read() still answers NotFound while storing fails.
        // That lets a test reach the refusal at the write step alone.
        if (!available || !writable)
            return false;
        entries.insert(name, secret);
        return true;
    }

    // Guards read() and write() against each other. The tests touch the fields below without it,
    // but only before the vault is used or after the previous operation has been awaited.
    std::mutex mutex;
    QHash<QString, QByteArray> entries;
    bool available = true;
    bool writable = true;
};

// Gives the permission bits, or -1 when the path cannot be examined, so a missing file cannot
// match an expected mode. The mask drops the file type but keeps setuid, setgid and sticky: a
// folder with setgid gives 02700, not 0700.
int mode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// A file that cannot be opened reads as empty, so a caller that must tell missing from empty has
// to check existence or size as well.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates the file in place. A failed check returns only from this helper, but Qt Test still
// records it against the running test.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// QDir::Hidden adds dot files to the listing without leaving out the others, so the filter keeps
// just the names that start with a dot. A failed save must leave none of these behind.
QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(QRegularExpression("^\\."));
}

// Two layers to read: an error means the stored session could not be used, while success with an
// empty optional means there is none.
VideoCloudResult<std::optional<QString>> load(VideoCloudTokenVault &vault)
{
    return awaitResult(vault.load());
}

VideoCloudResult<void> save(VideoCloudTokenVault &vault, const QString &token)
{
    return awaitResult(vault.save(token));
}

} // namespace

// Qt Test calls init() before each test function and again before each row of its _data function,
// so no case sees files left by another.
class CloudVaultTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void defaultLocation();
    void loadWithoutAnything();
    void firstAndSecondSave();
    void roundTrip_data();
    void roundTrip();
    void invalidTokens_data();
    void invalidTokens();
    void keyFileProblems_data();
    void keyFileProblems();
    void damagedTokenFile_data();
    void damagedTokenFile();
    void otherDeviceOrKey();
    void decryptsToSomethingElse_data();
    void decryptsToSomethingElse();
    void loadTightensPermissions();
    void removeKeepsKey();
    void failedRename();
    void renameOverFolderFails();
    void missingDeviceIdentity();
    void operationsRunInOrder();
    void keyringHoldsKey();
    void keyringFallsBackToFile_data();
    void keyringFallsBackToFile();
    void keyringKeyOfWrongSize();
    void secretServiceWithoutSessionBus();

private:
    // Assigning a new one deletes the previous folder with all its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_file;
    // Vaults are given only m_file and work out this path themselves; it must match what they
    // derive, with .key in place of .enc.
    QString m_keyFile;
};

void CloudVaultTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // If this fails, Qt Test skips the test function that would have followed.
    QVERIFY(m_dir->isValid());
    // Two missing levels, so the vault has to create parents too.
    m_folder = m_dir->filePath(QStringLiteral("data/Tavrin Video Downloader"));
    m_file = m_folder + QStringLiteral("/cloud-session.enc");
    m_keyFile = m_folder + QStringLiteral("/cloud-session.key");
}

void CloudVaultTest::defaultLocation()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Has to be set before defaultFile() is called, since the location is worked out from it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("xdg"))));
    VideoCloudEncryptedSession vault(VideoCloudEncryptedSession::defaultFile(), identityA, nullptr);
    QCOMPARE(vault.file(), m_dir->filePath(QStringLiteral("xdg/Tavrin Video Downloader/cloud-session.enc")));
    QCOMPARE(vault.keyFile(), m_dir->filePath(QStringLiteral("xdg/Tavrin Video Downloader/cloud-session.key")));
    qputenv("XDG_DATA_HOME", saved);
}

void CloudVaultTest::loadWithoutAnything()
{
    TestVault vault(m_file);
    const auto loaded = load(vault);
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.value().has_value());
    // Loading must not create even the parent folder.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("data"))));
}

void CloudVaultTest::firstAndSecondSave()
{
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    // Both levels that the vault had to create are private, not just the innermost one.
    QCOMPARE(mode(m_dir->filePath(QStringLiteral("data"))), 0700);
    QCOMPARE(mode(m_folder), 0700);
    QCOMPARE(mode(m_keyFile), 0600);
    QCOMPARE(mode(m_file), 0600);
    QCOMPARE(QFileInfo(m_keyFile).size(), 32);
    // 64 token characters plus 28 bytes for the nonce and tag make 92.
    QCOMPARE(QFileInfo(m_file).size(), 92);
    const QByteArray key = contents(m_keyFile);
    const QByteArray first = contents(m_file);

    QVERIFY(save(vault, tokenA).ok());
    // The second save reuses the stored key; a new one would also make a token file sealed earlier
    // unreadable.
    QCOMPARE(contents(m_keyFile), key);
    const QByteArray second = contents(m_file);
    QCOMPARE(second.size(), 92);
    QVERIFY(second != first); // a fresh nonce every time
    // Just the key and the token file: no temporary file remains after a successful save.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void CloudVaultTest::roundTrip_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("lower case") << tokenA;
    QTest::newRow("upper and mixed case") << tokenB;
    QTest::newRow("digits only") << QString(64, QLatin1Char('7'));
}

void CloudVaultTest::roundTrip()
{
    QFETCH(QString, token);
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    // Saves over an existing file, so the replacing path is covered as well as the first write.
    QVERIFY(save(vault, token).ok());
    TestVault reopened(m_file); // nothing is cached in memory
    const auto loaded = load(reopened);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value(), std::optional<QString>(token));
}

void CloudVaultTest::invalidTokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("63 characters") << tokenA.left(63);
    QTest::newRow("65 characters") << tokenA + QLatin1Char('0');
    QTest::newRow("letter g") << tokenA.left(63) + QLatin1Char('g');
    // Still 64 characters, and QChar::isDigit() accepts U+FF10, so a check by Unicode category or
    // by length alone would let it through.
    QTest::newRow("full-width digit") << tokenA.left(63) + QChar(0xFF10);
    QTest::newRow("accented letter") << tokenA.left(63) + QChar(0x00E9);
    QTest::newRow("space") << tokenA.left(63) + QLatin1Char(' ');
    QTest::newRow("empty") << QString();
}

void CloudVaultTest::invalidTokens()
{
    QFETCH(QString, token);
    TestVault vault(m_file);
    auto saved = save(vault, token);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().description(), QStringLiteral("Invalid session token."));
    // The token is checked before any folder or key is made.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("data"))));

    QVERIFY(save(vault, tokenA).ok());
    const QByteArray key = contents(m_keyFile), sealed = contents(m_file);
    // With a session already stored, a refused save must leave both files byte for byte the same
    // and the old token loadable.
    saved = save(vault, token);
    QCOMPARE(saved.error().description(), QStringLiteral("Invalid session token."));
    QCOMPARE(contents(m_keyFile), key);
    QCOMPARE(contents(m_file), sealed);
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenA));
}

void CloudVaultTest::keyFileProblems_data()
{
    QTest::addColumn<int>("keySize"); // -1: the key file is deleted
    QTest::addColumn<QString>("failure");
    QTest::newRow("deleted") << -1 << "The local session key is missing. Sign in again.";
    QTest::newRow("31 bytes") << 31 << "The local session key is invalid. Sign in again.";
    QTest::newRow("33 bytes") << 33 << "The local session key is invalid. Sign in again.";
    // An empty key file counts as invalid, not as missing. The rows at 31 and 33 sit on either
    // side of the required 32 bytes.
    QTest::newRow("empty") << 0 << "The local session key is invalid. Sign in again.";
}

void CloudVaultTest::keyFileProblems()
{
    QFETCH(int, keySize);
    QFETCH(QString, failure);
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    const QByteArray sealed = contents(m_file);
    if (keySize < 0)
        QVERIFY(QFile::remove(m_keyFile));
    else
        overwrite(m_keyFile, QByteArray(keySize, 'k'));
    const auto loaded = load(vault);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().description(), failure);
    // A key problem does not make the load discard the token file.
    QCOMPARE(contents(m_file), sealed);
    // A load never makes a key.
    QCOMPARE(QFileInfo::exists(m_keyFile), keySize >= 0);
}

void CloudVaultTest::damagedTokenFile_data()
{
    // The test applies the three columns in order: flip, truncate, append. The "text file" row
    // therefore cuts the file to 0 bytes and then appends, which replaces it whole.
    QTest::addColumn<int>("flip");     // index of a byte to change, or -1
    QTest::addColumn<int>("truncate"); // new size, or -1
    QTest::addColumn<QByteArray>("append");
    QTest::newRow("last byte (tag)") << 91 << -1 << QByteArray();
    QTest::newRow("first byte (nonce)") << 0 << -1 << QByteArray();
    QTest::newRow("ciphertext byte") << 40 << -1 << QByteArray();
    // The nonce and tag take 28 bytes, so 27 is too short to hold them and 28 holds them with no
    // ciphertext between.
    QTest::newRow("27 bytes") << -1 << 27 << QByteArray();
    QTest::newRow("28 bytes") << -1 << 28 << QByteArray();
    QTest::newRow("empty") << -1 << 0 << QByteArray();
    QTest::newRow("extra byte") << -1 << -1 << QByteArray("x");
    QTest::newRow("text file") << -1 << 0 << QByteArray("{\"token\":\"0123\"}\n");
}

void CloudVaultTest::damagedTokenFile()
{
    QFETCH(int, flip);
    QFETCH(int, truncate);
    QFETCH(QByteArray, append);
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenB).ok());
    QByteArray sealed = contents(m_file);
    if (flip >= 0)
        sealed[flip] = char(sealed[flip] ^ 0x01);
    if (truncate >= 0)
        sealed.truncate(truncate);
    sealed += append;
    overwrite(m_file, sealed);
    const auto loaded = load(vault);
    QVERIFY(!loaded.ok());
    QVERIFY(loaded.error().is(VideoCloudError::Kind::Crypto));
    // The error text must not carry the token in either case, hence the case-insensitive search.
    QVERIFY(!loaded.error().description().contains(tokenB, Qt::CaseInsensitive));
    QCOMPARE(contents(m_file), sealed);
}

void CloudVaultTest::otherDeviceOrKey()
{
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    // The same two files on another computer.
    TestVault elsewhere(m_file, [] { return VideoCloudResult<QString>(QString(32, QLatin1Char('2'))); });
    // The key file is the right one here, so only the device identity differs. The failure shows
    // that the identity goes into the derived key.
    auto loaded = load(elsewhere);
    QVERIFY(!loaded.ok());
    QVERIFY(loaded.error().is(VideoCloudError::Kind::Crypto));
    // Another random key beside the same token file.
    overwrite(m_keyFile, *VideoCloudCrypto::randomBytes(32));
    // The replacement has the valid size of 32 bytes, so it passes the length check and fails only
    // when the box is opened.
    loaded = load(vault);
    QVERIFY(loaded.error().is(VideoCloudError::Kind::Crypto));
}

void CloudVaultTest::decryptsToSomethingElse_data()
{
    QTest::addColumn<QByteArray>("plaintext");
    QTest::newRow("63 digits") << tokenA.left(63).toLatin1();
    QTest::newRow("letter g") << (tokenA.left(63) + QLatin1Char('g')).toLatin1();
    // The byte 0xff cannot occur in UTF-8, so this has the right length of 64 but no valid text.
    QTest::newRow("invalid UTF-8") << QByteArray(64, char(0xff));
    // 64 characters that take 3 bytes each, 192 in all. Counting characters after decoding would
    // not be enough to refuse it.
    QTest::newRow("full-width digits") << QString(64, QChar(0xFF10)).toUtf8();
    QTest::newRow("empty") << QByteArray();
}

void CloudVaultTest::decryptsToSomethingElse()
{
    QFETCH(QByteArray, plaintext);
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    // Taken after a save, because the box made below must open with the very key that the vault
    // will derive on load.
    const auto key = vault.derivedKey();
    QVERIFY(key.ok());
    const auto sealed = VideoCloudCrypto::seal(key.value(), plaintext, "v1");
    QVERIFY(sealed);
    overwrite(m_file, *sealed);
    const auto loaded = load(vault);
    QVERIFY(!loaded.ok());
    // Opening succeeds for these boxes, so it is the check on the decrypted text that refuses
    // them, with its own message.
    QCOMPARE(loaded.error().description(), QStringLiteral("The saved session is invalid. Sign in again."));

    // Sealed without the "v1" associated data, the box does not open at all.
    overwrite(m_file, *VideoCloudCrypto::seal(key.value(), tokenA.toLatin1(), QByteArray()));
    QVERIFY(load(vault).error().is(VideoCloudError::Kind::Crypto));
}

void CloudVaultTest::loadTightensPermissions()
{
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0644) == 0);
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenA));
    // The load itself narrowed 0644 back to 0600, without a new save.
    QCOMPARE(mode(m_file), 0600);
}

void CloudVaultTest::removeKeepsKey()
{
    TestVault vault(m_file);
    // Removing when there is nothing to remove counts as success.
    QVERIFY(awaitResult(vault.remove()).ok()); // nothing stored yet
    QVERIFY(save(vault, tokenA).ok());
    const QByteArray key = contents(m_keyFile);
    QVERIFY(awaitResult(vault.remove()).ok());
    QVERIFY(!QFileInfo::exists(m_file));
    // Only the token file goes. The key stays, and the save further down uses it again.
    QCOMPARE(contents(m_keyFile), key);
    const auto loaded = load(vault);
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.value().has_value());
    QVERIFY(save(vault, tokenB).ok());
    QCOMPARE(contents(m_keyFile), key);
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenB));
}

void CloudVaultTest::failedRename()
{
    TestVault vault(m_file);
    QVERIFY(save(vault, tokenA).ok());
    const QByteArray before = contents(m_file);
    // EXDEV is what rename() reports when source and target are on different file systems.
    vault.renameError = EXDEV;
    const auto saved = save(vault, tokenB);
    QVERIFY(!saved.ok());
    QVERIFY(saved.error().is(VideoCloudError::Kind::FileSystem));
    QVERIFY(!saved.error().description().contains(tokenB, Qt::CaseInsensitive));
    // The new content reaches the real name only through the rename, so a failure there leaves the
    // old session intact and still loadable.
    QCOMPARE(contents(m_file), before);
    QCOMPARE(hiddenFiles(m_folder), QStringList());
    vault.renameError = 0;
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenA));
}

void CloudVaultTest::renameOverFolderFails()
{
    // A folder where the token file should be: the real rename fails and nothing is left behind.
    QVERIFY(QDir().mkpath(m_file + QStringLiteral("/inside")));
    TestVault vault(m_file);
    const auto saved = save(vault, tokenA);
    QVERIFY(!saved.ok());
    QVERIFY(saved.error().is(VideoCloudError::Kind::FileSystem));
    QCOMPARE(hiddenFiles(m_folder), QStringList());
    // The failed save did not remove or replace what stood in its way.
    QVERIFY(QFileInfo(m_file).isDir());
}

void CloudVaultTest::missingDeviceIdentity()
{
    TestVault vault(m_file, [] {
        return VideoCloudResult<QString>(VideoCloudError::failure(QStringLiteral("Device identity is unavailable.")));
    });
    const auto saved = save(vault, tokenA);
    QVERIFY(!saved.ok());
    // The callback's own message reaches the caller unchanged.
    QCOMPARE(saved.error().description(), QStringLiteral("Device identity is unavailable."));
    QVERIFY(!QFileInfo::exists(m_file));
    QCOMPARE(QFileInfo(m_keyFile).size(), 32); // the key made on the way stays for the next attempt
}

void CloudVaultTest::operationsRunInOrder()
{
    TestVault vault(m_file);
    QList<QFuture<VideoCloudResult<std::optional<QString>>>> loads;
    QList<QFuture<VideoCloudResult<void>>> saves;
    for (int i = 0; i < 20; ++i) {
        const QString token = QString(64, QLatin1Char("0123456789abcdef"[i % 16]));
        // Nothing is awaited inside the loop, so the operations pile up. Each load is queued right
        // behind its own save: for i = 3 it must give 64 times '3', and a later save overtaking it
        // would give '4'.
        saves.append(vault.save(token));
        loads.append(vault.load());
        // Runs after i = 4, 9, 14 and 19. The last one is the final operation queued, which is why
        // no token file is left at the end.
        if (i % 5 == 4)
            saves.append(vault.remove());
    }
    for (int i = 0; i < 20; ++i) {
        const auto loaded = awaitResult(loads[i]);
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), std::optional<QString>(QString(64, QLatin1Char("0123456789abcdef"[i % 16]))));
    }
    for (auto &future : saves)
        QVERIFY(awaitResult(future).ok());
    QVERIFY(!QFileInfo::exists(m_file));
}

void CloudVaultTest::keyringHoldsKey()
{
    auto keyring = std::make_shared<FakeKeyring>();
    TestVault vault(m_file, identityA, keyring);
    QVERIFY(save(vault, tokenA).ok());
    QVERIFY(!QFileInfo::exists(m_keyFile));
    QCOMPARE(QFileInfo(m_file).size(), 92);
    // The entry is stored under the key file's full path, though no such file exists.
    QCOMPARE(keyring->entries.value(m_keyFile).size(), 32);
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenA));

    // The keyring gone: the key cannot be found, and a new sign-in makes a file key instead.
    keyring->available = false;
    QCOMPARE(load(vault).error().description(), QStringLiteral("The local session key is missing. Sign in again."));
    QVERIFY(save(vault, tokenB).ok());
    QCOMPARE(QFileInfo(m_keyFile).size(), 32);
    // Back again: the newer file key keeps working.
    keyring->available = true;
    // The keyring still holds the first key, but tokenB was sealed with the file key. This load
    // works only if the key file is preferred over the keyring entry.
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenB));
}

void CloudVaultTest::keyringFallsBackToFile_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("writable");
    // Here the lookup itself gets no answer; in the next row the lookup reports NotFound and only
    // the write fails. Both must end in a key file.
    QTest::newRow("no keyring answers") << false << true;
    QTest::newRow("keyring refuses to store") << true << false;
}

void CloudVaultTest::keyringFallsBackToFile()
{
    QFETCH(bool, available);
    QFETCH(bool, writable);
    auto keyring = std::make_shared<FakeKeyring>();
    keyring->available = available;
    keyring->writable = writable;
    TestVault vault(m_file, identityA, keyring);
    QVERIFY(save(vault, tokenA).ok());
    QCOMPARE(QFileInfo(m_keyFile).size(), 32);
    QCOMPARE(mode(m_keyFile), 0600);
    // The key is kept in one place: after the fallback the keyring has no copy.
    QVERIFY(keyring->entries.isEmpty());
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenA));
}

void CloudVaultTest::keyringKeyOfWrongSize()
{
    auto keyring = std::make_shared<FakeKeyring>();
    TestVault vault(m_file, identityA, keyring);
    QVERIFY(save(vault, tokenA).ok());
    // Puts a key one byte short under the name the vault looks up, in place of the good one.
    keyring->entries.insert(m_keyFile, QByteArray(31, 'k'));
    QCOMPARE(load(vault).error().description(), QStringLiteral("The local session key is invalid. Sign in again."));
    const auto saved = save(vault, tokenB);
    QCOMPARE(saved.error().description(), QStringLiteral("The local session key is invalid. Sign in again."));
    // A bad keyring entry is reported as an error, unlike a keyring that is away: the save does
    // not fall back to making a key file.
    QVERIFY(!QFileInfo::exists(m_keyFile));
}

void CloudVaultTest::secretServiceWithoutSessionBus()
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Clearing the address is not enough, since D-Bus clients may then try a socket named bus in
    // the runtime folder. The temporary folder has none.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    QVERIFY(!VideoCloudSecretServiceKeyring::serviceReachable());
    VideoCloudSecretServiceKeyring keyring;
    QCOMPARE(keyring.read(m_keyFile).status, VideoCloudKeyring::Status::Unavailable);
    QVERIFY(!keyring.write(m_keyFile, QByteArray(32, 'k')));

    // Uses the base class directly, because TestVault would pass its own null keyring. With the
    // service out of reach, the vault must fall back to the key file.
    VideoCloudEncryptedSession vault(m_file, identityA); // the default keyring
    QVERIFY(save(vault, tokenA).ok());
    QCOMPARE(QFileInfo(m_keyFile).size(), 32);
    QCOMPARE(load(vault).value(), std::optional<QString>(tokenA));
    // A null value means the variable was not set, and it then stays unset instead of becoming an
    // empty address.
    if (!bus.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// Runs the tests under QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CloudVaultTest)
#include "tst_cloud_vault.moc"
