#pragma once

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "AppPaths.h"

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

// The program's "user defaults": one JSON object on disk mapping each key to its value.
//
// On disk a Bool is true/false, an integer a number, a text a string, bytes {"base64": "…"}, a list an
// array and a map an object, so the file reads well and can be edited by hand while the program is not
// running. Values are held in the form they come back in after a restart (whole numbers as qint64, lists
// as QVariantList, maps as QVariantMap), so a value never changes type across a restart.
//
// Reads and writes are safe from any thread. valueChanged is emitted on the thread that made the change
// (queued to receivers on other threads). Saving is coalesced on the store's thread and atomic; flush()
// saves at once, and the store flushes on QCoreApplication::aboutToQuit and when destroyed.
class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath CONSTANT)
    Q_PROPERTY(QString loadProblem READ loadProblem CONSTANT)

public:
    static constexpr int SaveDelayMs = 300;

    explicit SettingsStore(const QString& filePath = AppPaths::settingsFilePath(), QObject* parent = nullptr);
    ~SettingsStore() override;

    // The application's store, set by the application object; null until then.
    static SettingsStore* instance();
    static void setInstance(SettingsStore* store);

    QString filePath() const { return m_filePath; }
    // Empty when the file loaded cleanly or did not exist; otherwise what went wrong and where the old
    // file was kept.
    QString loadProblem() const { return m_loadProblem; }

    // Values returned for keys that hold no value of their own. Merged into earlier registrations;
    // valueChanged is emitted for keys without a value of their own whose default changes.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered default, else an invalid QVariant.
    Q_INVOKABLE QVariant value(const QString& key) const;
    // Stores `value`; a null or invalid value removes the key. Returns false (and changes nothing) for a
    // type the file cannot hold: date, URL, NaN, a map shaped like {"base64": "…"}, and so on.
    Q_INVOKABLE bool setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Whether the key holds a value of its own (registered defaults do not count).
    bool contains(const QString& key) const;

    bool boolValue(const QString& key) const { return value(key).toBool(); }
    qint64 intValue(const QString& key) const { return value(key).toLongLong(); }
    QString stringValue(const QString& key) const;
    QByteArray bytesValue(const QString& key) const;
    QStringList stringListValue(const QString& key) const;

    // Writes pending changes now. True when the file holds every change made so far.
    bool flush();

signals:
    void valueChanged(const QString& key);
    // A save wrote every change made so far.
    void saved();
    // A save failed; every change stays in memory and goes with the next save that succeeds. `reason`
    // is the system's own text ("No space left on device").
    void saveFailed(const QString& reason);

private:
    void load();
    void setAside(const QString& reason);
    void scheduleSave();

    const QString m_filePath;
    QString m_loadProblem;
    bool m_saveBlocked = false;           // the old file could not be moved aside: never overwrite it

    mutable QReadWriteLock m_lock;        // guards the maps and the change counter
    QHash<QString, QVariant> m_values;
    QHash<QString, QVariant> m_defaults;
    quint64 m_changeCount = 0;

    QMutex m_saveMutex;                   // one save at a time, so an older snapshot never lands last
    quint64 m_savedCount = 0;             // guarded by m_saveMutex
    QTimer m_saveTimer;
};
