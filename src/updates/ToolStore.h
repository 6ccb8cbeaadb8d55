#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The store of the online tool catalogue, its packages and in-app updates of the application and of
// standalone companions. Switched off in this build: it starts empty with the catalogue error set and
// never fetches a catalogue, starts a download or writes a file. Its records, error table and download
// handlers are kept so the store can be switched on without reshaping the settings that observe it.

struct CatalogTool
{
    QString id, name, description, category, icon, version, minimumAppVersion, minimumMacOSVersion;
    QStringList architectures;
    QString distribution;
    std::optional<QUrl> downloadURL;
    std::optional<qint64> fileSize;
    std::optional<QString> sha256, bundleIdentifier, developerTeamID;
    QString releaseNotes;

    bool operator==(const CatalogTool &) const = default;
    static std::optional<CatalogTool> fromJson(const QJsonObject &object);
};

struct InstalledToolRecord
{
    QString id, name, version;
    qint64 fileSize = 0;
    QDateTime installedAt;
    QString bundleRelativePath;

    bool operator==(const InstalledToolRecord &) const = default;
    static std::optional<InstalledToolRecord> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

struct AppReleaseRecord
{
    QString id, version, build;
    QDateTime checkedAt;
    QString result;

    bool operator==(const AppReleaseRecord &) const = default;
    static std::optional<AppReleaseRecord> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

struct AppReleaseSigning
{
    std::optional<QString> teamID;
    bool notarized = false;

    bool operator==(const AppReleaseSigning &) const = default;
    static std::optional<AppReleaseSigning> fromJson(const QJsonObject &object);
};

struct AppReleaseDocument
{
    QString applicationID, version, build, minimumMacOSVersion;
    QStringList architectures;
    std::optional<QUrl> downloadURL;
    std::optional<qint64> fileSize;
    std::optional<QString> sha256;
    QString distributionStatus;
    AppReleaseSigning codeSigning;

    bool operator==(const AppReleaseDocument &) const = default;
    static std::optional<AppReleaseDocument> fromJson(const QJsonObject &object);
};

struct PendingAppUpdate
{
    AppReleaseDocument release;
    QUrl archive;
};

struct StandaloneAppUpdateStatus
{
    QString id, applicationID, name, installedVersion, installedBuild, availableVersion, availableBuild;
    bool updateAvailable = false;
    std::optional<QUrl> pendingArchive;
    std::optional<AppReleaseDocument> pendingRelease;
    bool isDownloading = false;
    double progress = 0;
    std::optional<QString> message;
};

// The state of an in-app update of the application; this build only ever holds Idle.
struct HostUpdateFlowState
{
    enum class Case {
        UpdateAvailable, Downloading, AwaitingConfirmation, Installing, Succeeded, RolledBack, Failed,
        RecoveryRequired, Idle, Checking, UpToDate, Recovering
    };
    Case state = Case::Idle;
    QString version, build, message; // the payload of the cases that carry one
    double progress = 0;             // Downloading

    bool operator==(const HostUpdateFlowState &) const = default;
};

struct ToolStoreError
{
    enum class Case {
        FixtureCatalogRejected, RollbackFailed, BadResponse, InvalidCatalog, IncompatibleCatalog, InvalidPackage,
        ChecksumMismatch, UntrustedSignature, FixtureSignatureInvalid, InstallLocationUnavailable,
        NoDownloadedUpdate, InvalidUpdateSource, NotNewer, UnsafeArchive, ReleaseIdentityMismatch,
        InstallAlreadyRunning, NotNewerModule, ModuleInstallStateMismatch, IsolatedTestingDisabled
    };
    Case kind;
    QString text; // FixtureCatalogRejected, RollbackFailed

    QString description() const;
};

class ToolStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString catalogError READ catalogError NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(int toolCount READ toolCount NOTIFY changed)
    Q_PROPERTY(bool automaticAppUpdatesEnabled READ automaticAppUpdatesEnabled NOTIFY changed)

public:
    // The one store, made on first use on the main thread.
    static ToolStore &shared();
    static ToolStore *create(QQmlEngine *, QJSEngine *);
    ToolStore();

    static inline const QString DisabledText =
        QStringLiteral("Manual Beta: online catalogs, package installation, and in-app updates are disabled.");

    // <data>/Tavrin, or <data>/Tavrin-Development/<identifier> for development identifiers. Creates nothing.
    static QString supportDirectory(const QString &bundleIdentifier);

    QString catalogError() const { return m_catalogError.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    int toolCount() const { return int(m_tools.size()); }
    bool automaticAppUpdatesEnabled() const { return m_automaticAppUpdatesEnabled; }
    const QList<CatalogTool> &tools() const { return m_tools; }
    const HostUpdateFlowState &hostUpdateState() const { return m_hostUpdateState; }
    const QHash<QString, double> &progress() const { return m_progress; }
    const QSet<QString> &downloading() const { return m_downloading; }
    const QSet<QString> &installing() const { return m_installing; }
    const QHash<QString, QString> &failures() const { return m_failures; }
    const QHash<QString, QString> &outcomes() const { return m_outcomes; }
    QString appSupport() const { return m_appSupport; }

    // Download handlers, main thread; they act only on tasks the store itself started.
    void failInstall(const QString &toolID, const QString &message);
    void downloadProgress(qint64 task, qint64 bytesWritten, qint64 totalWritten, qint64 totalExpected);
    void finishDownload(qint64 task, const QUrl &finalURL, const QString &temporaryFile);
    void downloadFailed(qint64 task, const std::optional<QString> &error);

    // Download tasks the store started, by task identifier (none in this build).
    QMap<qint64, CatalogTool> pendingEntries;
    QMap<qint64, QString> pendingDownloads;
    QSet<qint64> pendingTasks;

signals:
    void changed();

private:
    std::optional<CatalogTool> pendingTool(qint64 task) const;

    std::optional<QUrl> m_catalogURL;
    QString m_appSupport;
    QList<CatalogTool> m_tools;
    QHash<QString, InstalledToolRecord> m_installed;
    QHash<QString, double> m_progress;
    QSet<QString> m_downloading;
    QSet<QString> m_installing;
    QHash<QString, QString> m_failures;
    QHash<QString, QString> m_outcomes;
    bool m_isLoading = false;
    std::optional<QString> m_catalogError;
    std::optional<QString> m_appUpdateMessage;
    HostUpdateFlowState m_hostUpdateState;
    QList<AppReleaseRecord> m_appReleaseHistory;
    bool m_isCheckingAppUpdate = false;
    bool m_isDownloadingAppUpdate = false;
    double m_appUpdateProgress = 0;
    std::optional<PendingAppUpdate> m_pendingAppUpdate;
    std::optional<AppReleaseDocument> m_availableAppUpdate;
    QList<StandaloneAppUpdateStatus> m_standaloneAppUpdates;
    std::optional<QString> m_standaloneAppUpdateMessage;
    QList<AppReleaseRecord> m_standaloneAppUpdateHistory;
    std::optional<QString> m_standaloneInstallMessage;
    bool m_isInstallingStandalone = false;
    bool m_automaticAppUpdatesEnabled = false;
    std::optional<QUrl> m_appUpdateFeedURL;
};
