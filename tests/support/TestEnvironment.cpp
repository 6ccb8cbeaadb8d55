#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tavrin::test {

namespace {

const char *const kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "ftp_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "FTP_PROXY"};

} // namespace

TestEnvironment::TestEnvironment()
    : m_dir(QDir::temp().filePath(QStringLiteral("tavrin-test-home-XXXXXX")))
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home: %s", qPrintable(m_dir.errorString()));

    const QString home = m_dir.path();
    // The "system" search paths get a folder of their own (nothing under /etc/xdg may leak in); the
    // data search path keeps /usr/share after it for shared system data such as the MIME database.
    const QList<QPair<QByteArray, QString>> values = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_RUNTIME_DIR", home + QStringLiteral("/run")},
        {"XDG_CONFIG_DIRS", home + QStringLiteral("/system/xdg")},
        {"XDG_DATA_DIRS", home + QStringLiteral("/system/share:/usr/local/share:/usr/share")},
    };
    for (const auto &[name, value] : values) {
        QDir().mkpath(value.section(QLatin1Char(':'), 0, 0));
        if (qEnvironmentVariableIsSet(name.constData()))
            m_saved.append({name, qgetenv(name.constData())});
        else
            m_wasUnset.append(name);
        qputenv(name.constData(), QFile::encodeName(value));
    }
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Pin the user folders (Downloads…) inside the home rather than leaving them to a desktop default.
    QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    QDir().mkpath(home + QStringLiteral("/Downloads"));

    for (const char *name : kProxyVariables) {
        if (qEnvironmentVariableIsSet(name)) {
            m_saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
    }
}

TestEnvironment::~TestEnvironment()
{
    for (const auto &[name, value] : m_saved)
        qputenv(name.constData(), value);
    for (const QByteArray &name : m_wasUnset)
        qunsetenv(name.constData());
}

QString TestEnvironment::fakeYtDlp()
{
    const QString configured = qEnvironmentVariable("TAVRIN_FAKE_YT_DLP");
    return configured.isEmpty() ? QStringLiteral(TAVRIN_SUPPORT_SOURCE_DIR "/fake-yt-dlp") : configured;
}

QString TestEnvironment::realYtDlp()
{
    return QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
}

QString TestEnvironment::ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

} // namespace tavrin::test
