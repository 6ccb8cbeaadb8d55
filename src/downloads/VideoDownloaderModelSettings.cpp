// Reading the settings at start, the writers that persist every assignment, and the stored state that
// only models other than probe copies restore.
#include "VideoDownloaderModel.h"

#include "DownloadHistory.h"
#include "SessionCookieFiles.h"
#include "SettingsStore.h"

#include <QDir>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcDownloadModel, "tavrin.downloads.model")

namespace {

// A text setting; numbers and Bools read as their text, other types as absent.
std::optional<QString> storedText(const SettingsStore &store, const QString &key)
{
    const QVariant value = store.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return store.stringValue(key);
    default:
        return std::nullopt;
    }
}

// A Bool setting; a number counts as true when not 0, a text when it reads "true" or "yes"; anything else
// (absent included) is false.
bool storedBool(const SettingsStore &store, const QString &key)
{
    const QVariant value = store.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        return text == u"true" || text == u"yes" || text == u"1";
    }
    default:
        return false;
    }
}

// An integer setting; fractions are cut off, texts parsed, anything else (absent included) is 0.
qint64 storedInteger(const SettingsStore &store, const QString &key)
{
    const QVariant value = store.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = std::trunc(value.toDouble());
        constexpr double limit = 9.2e18;
        return std::isfinite(number) && std::abs(number) < limit ? qint64(number) : 0;
    }
    case QMetaType::QString:
        return value.toString().trimmed().toLongLong();
    default:
        return 0;
    }
}

} // namespace

int VideoDownloaderModel::snapConcurrency(qint64 n)
{
    static constexpr int allowed[] = {6, 4, 3, 2, 1};
    for (const int limit : allowed) {
        if (limit <= n)
            return limit;
    }
    return 1;
}

QString VideoDownloaderModel::defaultDownloadFolder()
{
    return AppPaths::defaultDownloadDirectory();
}

void VideoDownloaderModel::chooseFolderCompletion(int response, const QUrl &chosen)
{
    if (response == 1 && chosen.isLocalFile())
        setDownloadFolder(chosen.toLocalFile());
}

void VideoDownloaderModel::restoreSettings()
{
    const SettingsStore &store = *m_defaults;
    m_accountMode = accountModeFromRaw(storedText(store, AccountModeKey).value_or(QString()))
                        .value_or(VideoAccountMode::off);
    m_loginBrowser = loginBrowserFromStored(storedText(store, LoginBrowserKey).value_or(QString()));
    m_sessionSaved = m_accountMode == VideoAccountMode::builtIn && cookieJarHasLogin(m_sessionJar, std::nullopt);

    setDefaultFormat(storedText(store, DefaultFormatKey).value_or(StandardFormat));
    setFormat(m_defaultFormat);
    setDefaultSubtitles(storedBool(store, DefaultSubtitlesKey));
    setEmbedsSubtitles(m_defaultSubtitles);
    if (!storedBool(store, AutoPasteMigrationKey)) {
        m_defaults->setValue(AutoPasteKey, true);
        m_defaults->setValue(AutoPasteMigrationKey, true);
    }
    const QVariant autoPaste = store.value(AutoPasteKey);
    setAutoPaste(autoPaste.typeId() == QMetaType::Bool ? autoPaste.toBool() : true);
    setDownloadFolder(store.value(FolderKey).typeId() == QMetaType::QString ? store.stringValue(FolderKey) : QString());
    setMaxConcurrent(snapConcurrency(storedInteger(store, ConcurrentKey)));
    setSaveInPlaylistFolder(storedBool(store, PlaylistFolderKey));
}

void VideoDownloaderModel::restoreStoredState()
{
    m_defaults->remove(LegacyURLKey);
    if (const auto file = storedText(*m_defaults, SavedFileKey); file && !file->isEmpty())
        m_savedFile = QUrl::fromLocalFile(*file);

    const QVariant stored = m_defaults->value(HistoryKey);
    if (!stored.isValid())
        return;
    const auto rows = stored.typeId() == QMetaType::QByteArray ? DownloadHistory::decode(stored.toByteArray())
                                                               : std::nullopt;
    if (rows) {
        m_history->assign(*rows);
        return;
    }
    // Leave the stored document as it is: a later version may be able to read it.
    qCWarning(lcDownloadModel) << "The stored download history could not be read; it is kept until a new"
                                  " download is recorded";
    m_unreadableHistory = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                                   : stored.toString().toUtf8();
}

// Setting writers: every assignment is stored, unchanged values included.
void VideoDownloaderModel::setDefaultFormat(const QString &format)
{
    assign(m_defaultFormat, format, &VideoDownloaderModel::defaultFormatChanged);
    m_defaults->setValue(DefaultFormatKey, m_defaultFormat);
}

void VideoDownloaderModel::setDefaultSubtitles(bool on)
{
    assign(m_defaultSubtitles, on, &VideoDownloaderModel::defaultSubtitlesChanged);
    m_defaults->setValue(DefaultSubtitlesKey, m_defaultSubtitles);
}

void VideoDownloaderModel::setAutoPaste(bool on)
{
    assign(m_autoPaste, on, &VideoDownloaderModel::autoPasteChanged);
    m_defaults->setValue(AutoPasteKey, m_autoPaste);
}

// Only an absolute path names a folder: anything else would save into whatever the working directory
// happens to be, so it reads as unset (the default folder) and is never stored.
void VideoDownloaderModel::setDownloadFolder(const QString &path)
{
    assign(m_downloadFolder, QDir::isAbsolutePath(path) ? path : QString(), &VideoDownloaderModel::downloadFolderChanged);
    m_defaults->setValue(FolderKey, m_downloadFolder);
}

void VideoDownloaderModel::setSaveInPlaylistFolder(bool on)
{
    assign(m_saveInPlaylistFolder, on, &VideoDownloaderModel::saveInPlaylistFolderChanged);
    m_defaults->setValue(PlaylistFolderKey, m_saveInPlaylistFolder);
}

// The limit is only ever one of the allowed values: a value in between is stored (and shown) snapped.
void VideoDownloaderModel::setMaxConcurrent(int limit)
{
    assign(m_maxConcurrent, snapConcurrency(limit), &VideoDownloaderModel::maxConcurrentChanged);
    m_defaults->setValue(ConcurrentKey, qint64(m_maxConcurrent));
    fillWorkerSlots();
}

void VideoDownloaderModel::setFormat(const QString &format)
{
    const QString old = m_format;
    assign(m_format, format, &VideoDownloaderModel::formatChanged);
    formatDidChange(old);
}

// The estimate belongs to the preset it was made for; a single link's is recomputed at once.
void VideoDownloaderModel::formatDidChange(const QString &old)
{
    if (m_format == old)
        return;
    resetFormatEstimate();
    if (!m_previewIsPlaylist)
        updateAutomaticEstimate();
}

void VideoDownloaderModel::setAccountMode(VideoAccountMode mode)
{
    const VideoAccountMode old = m_accountMode;
    assign(m_accountMode, mode, &VideoDownloaderModel::accountModeChanged);
    accountModeDidChange(old);
}

void VideoDownloaderModel::setLoginBrowser(VideoLoginBrowser browser)
{
    const VideoLoginBrowser old = m_loginBrowser;
    assign(m_loginBrowser, browser, &VideoDownloaderModel::loginBrowserChanged);
    loginBrowserDidChange(old);
}

void VideoDownloaderModel::setAccountModeValue(const QString &raw)
{
    if (const auto mode = accountModeFromRaw(raw))
        setAccountMode(*mode);
}

void VideoDownloaderModel::setLoginBrowserValue(const QString &raw)
{
    if (const auto browser = loginBrowserFromRaw(raw))
        setLoginBrowser(*browser);
}

