#include "ToolStore.h"

#include "AppPaths.h"
#include "VideoReleaseService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <QUuid>

namespace {

// Field readers for the records' JSON forms: a required field must be there with its type; an optional
// one may be missing or null.
struct Reader
{
    const QJsonObject &object;
    bool ok = true;

    QString text(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && value.isString();
        return value.toString();
    }
    std::optional<QString> optionalText(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        ok = ok && value.isString();
        return value.toString();
    }
    qint64 number(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && value.isDouble();
        return qint64(value.toDouble());
    }
    std::optional<qint64> optionalNumber(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        ok = ok && value.isDouble();
        return qint64(value.toDouble());
    }
    std::optional<QUrl> optionalURL(const char *key)
    {
        const auto value = optionalText(key);
        if (!value)
            return std::nullopt;
        const QUrl url(*value, QUrl::StrictMode);
        ok = ok && url.isValid();
        return url;
    }
    QStringList texts(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && value.isArray();
        QStringList list;
        for (const QJsonValue &item : value.toArray()) {
            ok = ok && item.isString();
            list.append(item.toString());
        }
        return list;
    }
    bool flag(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && value.isBool();
        return value.toBool();
    }
    QDateTime date(const char *key)
    {
        const QDateTime value = QDateTime::fromString(text(key), Qt::ISODateWithMs);
        ok = ok && value.isValid();
        return value;
    }
};

} // namespace

std::optional<CatalogTool> CatalogTool::fromJson(const QJsonObject &object)
{
    Reader r{object};
    CatalogTool tool{r.text("id"), r.text("name"), r.text("description"), r.text("category"), r.text("icon"),
                     r.text("version"), r.text("minimumAppVersion"), r.text("minimumMacOSVersion"),
                     r.texts("architectures"), r.text("distribution"), r.optionalURL("downloadURL"),
                     r.optionalNumber("fileSize"), r.optionalText("sha256"), r.optionalText("bundleIdentifier"),
                     r.optionalText("developerTeamID"), r.text("releaseNotes")};
    return r.ok ? std::optional(tool) : std::nullopt;
}

std::optional<InstalledToolRecord> InstalledToolRecord::fromJson(const QJsonObject &object)
{
    Reader r{object};
    InstalledToolRecord record{r.text("id"), r.text("name"), r.text("version"), r.number("fileSize"),
                               r.date("installedAt"), r.text("bundleRelativePath")};
    return r.ok ? std::optional(record) : std::nullopt;
}

QJsonObject InstalledToolRecord::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("version"), version},
            {QStringLiteral("fileSize"), double(fileSize)},
            {QStringLiteral("installedAt"), installedAt.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("bundleRelativePath"), bundleRelativePath}};
}

std::optional<AppReleaseRecord> AppReleaseRecord::fromJson(const QJsonObject &object)
{
    Reader r{object};
    AppReleaseRecord record{r.text("id"), r.text("version"), r.text("build"), r.date("checkedAt"), r.text("result")};
    return r.ok ? std::optional(record) : std::nullopt;
}

QJsonObject AppReleaseRecord::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("version"), version}, {QStringLiteral("build"), build},
            {QStringLiteral("checkedAt"), checkedAt.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("result"), result}};
}

std::optional<AppReleaseSigning> AppReleaseSigning::fromJson(const QJsonObject &object)
{
    Reader r{object};
    AppReleaseSigning signing{r.optionalText("teamID"), r.flag("notarized")};
    return r.ok ? std::optional(signing) : std::nullopt;
}

std::optional<AppReleaseDocument> AppReleaseDocument::fromJson(const QJsonObject &object)
{
    Reader r{object};
    const auto signing = AppReleaseSigning::fromJson(object.value(QLatin1String("codeSigning")).toObject());
    AppReleaseDocument document{r.text("applicationID"), r.text("version"), r.text("build"),
                                r.text("minimumMacOSVersion"), r.texts("architectures"), r.optionalURL("downloadURL"),
                                r.optionalNumber("fileSize"), r.optionalText("sha256"), r.text("distributionStatus"),
                                signing.value_or(AppReleaseSigning{})};
    return r.ok && signing ? std::optional(document) : std::nullopt;
}

QString ToolStoreError::description() const
{
    switch (kind) {
    case Case::FixtureCatalogRejected: return QStringLiteral("The disposable fixture catalog was rejected: ") + text + QLatin1Char('.');
    case Case::RollbackFailed: return text;
    case Case::BadResponse: return QStringLiteral("The catalog server returned an error.");
    case Case::InvalidCatalog: return QStringLiteral("The catalog contains invalid or duplicate tool entries.");
    case Case::IncompatibleCatalog: return QStringLiteral("This catalog version is not supported by your Tavrin version.");
    case Case::InvalidPackage: return QStringLiteral("This tool package is incomplete or incompatible with this computer.");
    case Case::ChecksumMismatch: return QStringLiteral("The downloaded tool did not match its published SHA-256 checksum.");
    case Case::UntrustedSignature: return QStringLiteral("This tool's signature could not be verified.");
    case Case::FixtureSignatureInvalid: return QStringLiteral("The disposable package's strict code signature is invalid. It was not installed.");
    case Case::InstallLocationUnavailable:
        return QStringLiteral("The app install location is not writable or the signed update helper is missing. Move the app to a writable folder and retry.");
    case Case::NoDownloadedUpdate: return QStringLiteral("Download an update before installing it.");
    case Case::InvalidUpdateSource: return QStringLiteral("The update source is not approved.");
    case Case::NotNewer: return QStringLiteral("This release is not newer than the installed app.");
    case Case::UnsafeArchive: return QStringLiteral("The update archive contains unsafe or unexpected paths.");
    case Case::ReleaseIdentityMismatch: return QStringLiteral("The archive app identity, version, or build does not match the release catalog.");
    case Case::InstallAlreadyRunning: return QStringLiteral("This tool is already being installed. Wait for it to finish before trying again.");
    case Case::NotNewerModule: return QStringLiteral("This tool is already installed at the same or a newer version.");
    case Case::ModuleInstallStateMismatch:
        return QStringLiteral("The installed companion changed unexpectedly. No package was replaced; refresh the catalog and try again.");
    case Case::IsolatedTestingDisabled: return QStringLiteral("Software installation is disabled in this isolated GUI build.");
    }
    return {};
}

ToolStore &ToolStore::shared()
{
    // A function-local static is made once, also under concurrent first use.
    static ToolStore store;
    return store;
}

ToolStore *ToolStore::create(QQmlEngine *, QJSEngine *)
{
    ToolStore *store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

ToolStore::ToolStore()
    : m_appSupport(supportDirectory(VideoReleaseService::BundleIdentifier)), m_catalogError(DisabledText)
{
}

QString ToolStore::supportDirectory(const QString &bundleIdentifier)
{
    static const char *const markers[] = {".isolatedgui", ".modulardev", ".staging.", ".synthetictest",
                                          ".clipboardsyntheticgui", ".manualbeta."};
    for (const char *marker : markers)
        if (bundleIdentifier.contains(QLatin1String(marker)))
            return AppPaths::dataHome() + QStringLiteral("/Tavrin-Development/") + bundleIdentifier;
    return AppPaths::dataHome() + QStringLiteral("/Tavrin");
}

std::optional<CatalogTool> ToolStore::pendingTool(qint64 task) const
{
    const auto it = pendingEntries.constFind(task);
    return it == pendingEntries.cend() ? std::nullopt : std::optional(*it);
}

void ToolStore::failInstall(const QString &toolID, const QString &message)
{
    m_failures.insert(toolID, message);
    m_outcomes.insert(toolID, message);
    m_downloading.remove(toolID);
    m_installing.remove(toolID);
    m_progress.remove(toolID);
    for (auto it = pendingEntries.begin(); it != pendingEntries.end(); ++it) {
        if (it->id == toolID) {
            const qint64 task = it.key();
            pendingEntries.erase(it);
            pendingTasks.remove(task);
            pendingDownloads.remove(task);
            break;
        }
    }
    emit changed();
}

void ToolStore::downloadProgress(qint64 task, qint64, qint64 totalWritten, qint64 totalExpected)
{
    const auto tool = pendingTool(task);
    if (!tool || totalExpected < 1)
        return;
    m_progress.insert(tool->id, double(totalWritten) / double(totalExpected));
    emit changed();
}

void ToolStore::finishDownload(qint64 task, const QUrl &finalURL, const QString &temporaryFile)
{
    const auto tool = pendingTool(task);
    if (!tool)
        return;
    const QString folder = m_appSupport + QStringLiteral("/ToolStaging");
    const QString destination = folder + QLatin1Char('/') + tool->id + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zip");
    auto failBefore = [&](const ToolStoreError &error) {
        QFile::remove(destination);
        failInstall(tool->id, error.description());
    };
    if (!VideoReleaseService::isOnReleaseHost(finalURL))
        return failBefore({ToolStoreError::Case::InvalidPackage, {}});
    if (!QDir().mkpath(folder) || !QFile::rename(temporaryFile, destination))
        return failBefore({ToolStoreError::Case::InvalidPackage, {}});
    pendingDownloads.insert(task, destination);
    m_installing.insert(tool->id);
    m_progress.insert(tool->id, 1.0);
    m_outcomes.insert(tool->id, QStringLiteral("Download verified. Checking package identity and signature…"));
    emit changed();
    QTimer::singleShot(0, this, [this, id = tool->id, destination] {
        QFile::remove(destination);
        failInstall(id, ToolStoreError{ToolStoreError::Case::IsolatedTestingDisabled, {}}.description());
    });
}

void ToolStore::downloadFailed(qint64 task, const std::optional<QString> &error)
{
    const auto tool = pendingTool(task);
    if (tool && error)
        failInstall(tool->id, QStringLiteral("Download failed: ") + *error);
}
