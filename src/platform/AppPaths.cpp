#include "AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {
namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// XDG says a relative value is invalid and must be ignored.
QString absoluteFromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString baseDirectory(const char* variable, const char* fallbackUnderHome)
{
    const QString fromEnvironment = absoluteFromEnvironment(variable);
    return fromEnvironment.isEmpty() ? homeDirectory() + u'/' + QLatin1String(fallbackUnderHome)
                                     : fromEnvironment;
}

// user-dirs.dirs holds shell assignments such as XDG_DOWNLOAD_DIR="$HOME/Downloads"; the value is either
// "$HOME/…" or an absolute path, with \ escaping the next character.
QString downloadDirectoryFromUserDirs()
{
    QFile file(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = QStringLiteral("XDG_DOWNLOAD_DIR=\"");
    QString result;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(prefix) || !line.endsWith(u'"') || line.size() <= prefix.size())
            continue;
        QString quoted = line.mid(prefix.size(), line.size() - prefix.size() - 1);
        QString value;
        if (quoted == QLatin1String("$HOME") || quoted.startsWith(QLatin1String("$HOME/"))) {
            value = homeDirectory();
            quoted.remove(0, 5);
        }
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == u'\\' && i + 1 < quoted.size())
                ++i;
            value += quoted[i];
        }
        if (QDir::isAbsolutePath(value))
            result = QDir::cleanPath(value); // the last assignment wins, as in the shell
    }
    return result;
}

} // namespace

QString homeDirectory()
{
    const QString home = absoluteFromEnvironment("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString configHome() { return baseDirectory("XDG_CONFIG_HOME", ".config"); }
QString dataHome() { return baseDirectory("XDG_DATA_HOME", ".local/share"); }
QString cacheHome() { return baseDirectory("XDG_CACHE_HOME", ".cache"); }

QString userDownloadDirectory()
{
    QString directory = absoluteFromEnvironment("XDG_DOWNLOAD_DIR");
    if (directory.isEmpty())
        directory = downloadDirectoryFromUserDirs();
    return directory.isEmpty() ? homeDirectory() + QStringLiteral("/Downloads") : directory;
}

QString settingsDirectory() { return configHome() + u'/' + QLatin1String(SettingsFolderName); }
QString settingsFilePath() { return settingsDirectory() + u'/' + QLatin1String(SettingsFileName); }
QString applicationSupportDirectory() { return dataHome() + u'/' + QLatin1String(SupportFolderName); }
QString cachesDirectory() { return cacheHome() + u'/' + QLatin1String(CachesFolderName); }
QString defaultDownloadDirectory()
{
    return userDownloadDirectory() + u'/' + QLatin1String(DownloadsFolderName);
}

bool ensurePrivateDirectory(const QString& path, QString* error, QString* reason)
{
    const auto failWith = [&](const char* sentence, const QString& folder, const QString& why) {
        if (reason)
            *reason = why;
        return fail(error, QString::fromUtf8(sentence).arg(folder, why));
    };
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Create missing folders from the top down, each one 0700 from the start (no window with wider modes).
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return failWith("Could not create the folder “%1”: %2", current, systemError(errno));
    }
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return failWith("Could not read the folder “%1”: %2", clean, systemError(errno));
    if (!S_ISDIR(info.st_mode))
        return failWith("“%1” exists and is not a folder (%2).", clean, systemError(ENOTDIR));
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failWith("Could not make the folder “%1” private: %2", clean, systemError(errno));
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error, QString* reason)
{
    const auto failWith = [&](const QString& why) {
        if (reason)
            *reason = why;
        return fail(error, QStringLiteral("Could not write “%1”: %2").arg(path, why));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failWith(file.errorString());
    // QSaveFile would copy the old file's mode or use the umask; our files are always owner-only.
    if (::fchmod(file.handle(), 0600) != 0) {
        const int code = errno;
        file.cancelWriting();
        return failWith(systemError(code));
    }
    // Written here rather than through QFile, whose error after a short write (a full disk) is only
    // "Unknown error": the system's own reason is what the user needs to read.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.handle(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            file.cancelWriting();
            return failWith(systemError(code));
        }
        written += n;
    }
    if (!file.commit())
        return failWith(file.errorString());
    return true;
}

QString keepUnreadableCopy(const QString& title, const QByteArray& bytes, QString* error)
{
    const QString folder = applicationSupportDirectory();
    const QString file = folder + u'/' + title + u' '
                       + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"))
                       + QStringLiteral(".json");
    if (!ensurePrivateDirectory(folder, error) || !writeFileAtomically(file, bytes, error))
        return {};
    return file;
}

} // namespace AppPaths
