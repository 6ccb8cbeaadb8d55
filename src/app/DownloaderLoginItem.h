#pragma once

#include <QObject>
#include <QString>

class SettingsStore;

// Launching at login through the desktop's autostart: the entry
// $XDG_CONFIG_HOME/autostart/Tavrin.VideoDownloader.desktop starts the program hidden (--background). The
// user's choice is kept under video.launchInMenuBarAtLogin; an absent key means the user never decided,
// which counts as on. An autostart entry needs no approval, so `message` only ever carries the error of
// a failed change. Main thread.
class DownloaderLoginItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString autostartFolder READ autostartFolder CONSTANT)

public:
    static inline const QString SettingKey = QStringLiteral("video.launchInMenuBarAtLogin");
    static inline const QString EntryName = QStringLiteral("Tavrin.VideoDownloader.desktop");

    // The states of the login service that the logic distinguishes; an autostart entry is never
    // waiting for approval.
    enum class Status { NotRegistered = 0, Enabled = 1, RequiresApproval = 2 };

    // `store` null: the application's store. `program`: the executable the entry starts (empty: this one).
    explicit DownloaderLoginItem(SettingsStore *store = nullptr, QString program = {}, QObject *parent = nullptr);

    // The application's instance, made on first use.
    static DownloaderLoginItem &shared();

    QString message() const { return m_message; }
    bool enabled() const { return m_enabled; }

    // At launch: a first launch turns the item on; later launches register again only while the choice
    // is on and the entry is missing.
    Q_INVOKABLE void refresh();
    // Writes or removes the entry. Never throws: on failure the stored choice follows what is really on
    // disk and `message` says what went wrong.
    Q_INVOKABLE void setEnabled(bool on);

    QString autostartFolder() const;  // $XDG_CONFIG_HOME/autostart
    QString entryPath() const;
    Status status() const;
    // The entry's text for the given program.
    static QByteArray entryText(const QString &program);
    // One argument of an Exec line, quoted by the desktop-entry rules where it needs quoting.
    static QString execArgument(const QString &argument);

signals:
    void messageChanged();
    void enabledChanged();

private:
    bool registerEntry(QString *error) const;
    bool unregisterEntry(QString *error) const;
    void setMessage(const QString &text);
    void setEnabledValue(bool on);
    SettingsStore &store() const;

    SettingsStore *m_store;
    QString m_program;
    QString m_message;
    bool m_enabled = false;
};
