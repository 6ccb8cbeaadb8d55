#include "DownloaderLoginItem.h"

#include "AppPaths.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

DownloaderLoginItem::DownloaderLoginItem(SettingsStore *store, QString program, QObject *parent)
    : QObject(parent), m_store(store), m_program(std::move(program))
{
}

DownloaderLoginItem &DownloaderLoginItem::shared()
{
    static auto *item = new DownloaderLoginItem(nullptr, {}, QCoreApplication::instance());
    return *item;
}

SettingsStore &DownloaderLoginItem::store() const
{
    return m_store ? *m_store : *SettingsStore::instance();
}

QString DownloaderLoginItem::autostartFolder() const
{
    return AppPaths::configHome() + QStringLiteral("/autostart");
}

QString DownloaderLoginItem::entryPath() const
{
    return autostartFolder() + QLatin1Char('/') + EntryName;
}

DownloaderLoginItem::Status DownloaderLoginItem::status() const
{
    return QFileInfo(entryPath()).isFile() ? Status::Enabled : Status::NotRegistered;
}

void DownloaderLoginItem::refresh()
{
    if (!store().contains(SettingKey)) {
        store().setValue(SettingKey, true);
        setEnabled(true);
        return;
    }
    setEnabledValue(store().boolValue(SettingKey));
    if (m_enabled && status() == Status::NotRegistered)
        setEnabled(true);
}

void DownloaderLoginItem::setEnabled(bool on)
{
    QString error;
    const bool done = on ? (status() == Status::Enabled || registerEntry(&error)) : unregisterEntry(&error);
    if (done) {
        store().setValue(SettingKey, on);
        setEnabledValue(on);
        setMessage(QString()); // no approval step exists for an autostart entry
        return;
    }
    const bool nowOn = status() == Status::Enabled;
    setEnabledValue(nowOn);
    store().setValue(SettingKey, nowOn);
    setMessage(error);
}

QString DownloaderLoginItem::execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%")); // field codes
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : std::as_const(text)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        text = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The value itself is a desktop-entry string, in which a backslash is written twice; a line break
    // would end the key, so it is written as the escape sequence.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

QByteArray DownloaderLoginItem::entryText(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tavrin Video Downloader\n"
                          "Exec=%1 --background\n"
                          "Icon=tavrin-video-downloader\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program))
        .toUtf8();
}

bool DownloaderLoginItem::registerEntry(QString *error) const
{
    const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    if (!QDir().mkpath(autostartFolder())) {
        *error = QStringLiteral("Could not create the autostart folder %1.").arg(autostartFolder());
        return false;
    }
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText(program)) < 0 || !file.commit()) {
        *error = QStringLiteral("Could not write the autostart entry %1: %2").arg(entryPath(), file.errorString());
        return false;
    }
    return true;
}

bool DownloaderLoginItem::unregisterEntry(QString *error) const
{
    QFile file(entryPath());
    if (!file.exists() || file.remove())
        return true;
    *error = QStringLiteral("Could not remove the autostart entry %1: %2").arg(entryPath(), file.errorString());
    return false;
}

void DownloaderLoginItem::setMessage(const QString &text)
{
    if (m_message == text)
        return;
    m_message = text;
    emit messageChanged();
}

void DownloaderLoginItem::setEnabledValue(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit enabledChanged();
}
