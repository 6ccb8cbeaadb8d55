/*
 * Builds ordered lists of places for the two tools and picks the first that is an executable file.
 * Explicit settings cut the search short, and nothing is cached between calls. An engine path from
 * the settings or the environment is returned unchecked, while a configured ffmpeg path still has
 * to pass the executable test.
 */
#include "EngineTools.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString executableFolder()
{
    // Resolves the link to the real program file and drops the last part: "/usr/bin/app" gives
    // "/usr/bin". Empty when the link cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QStringList shippedCandidates(const QString &tool)
{
    const QString folder = executableFolder();
    if (folder.isEmpty())
        return {};
    // For "/usr/bin" these are "/usr/bin/yt-dlp" and "/usr/lib/tavrin-video-downloader/yt-dlp".
    return {folder + QLatin1Char('/') + tool,
            QDir::cleanPath(folder + QStringLiteral("/../lib/tavrin-video-downloader/") + tool)};
}

} // namespace

QStringList engineCandidates()
{
    QStringList candidates = shippedCandidates(QStringLiteral("yt-dlp"));
    candidates << QDir::homePath() + QStringLiteral("/.local/bin/yt-dlp") << QStringLiteral("/usr/local/bin/yt-dlp")
               << QStringLiteral("/usr/bin/yt-dlp");
    return candidates;
}

QStringList ffmpegCandidates()
{
    // Tested apart from the value, because an unset variable also reads as an empty string.
    if (qEnvironmentVariableIsSet("TAVRIN_FFMPEG")) {
        const QString configured = qEnvironmentVariable("TAVRIN_FFMPEG");
        return configured.isEmpty() ? QStringList() : QStringList{configured};
    }
    QStringList candidates = shippedCandidates(QStringLiteral("ffmpeg"));
    candidates << QStringLiteral("/usr/local/bin/ffmpeg") << QStringLiteral("/usr/bin/ffmpeg");
    return candidates;
}

std::optional<QString> firstExecutable(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // Folders normally carry the execute permission too, so isFile is needed to pass over
        // them.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> locateEngine(const std::optional<QString> &configuredEnginePath)
{
    // An empty configured path counts as not configured and falls through to the environment.
    if (configuredEnginePath && !configuredEnginePath->isEmpty())
        return configuredEnginePath;
    if (qEnvironmentVariableIsSet("TAVRIN_YT_DLP")) {
        const QString fromEnvironment = qEnvironmentVariable("TAVRIN_YT_DLP");
        if (fromEnvironment.isEmpty())
            return std::nullopt;
        return fromEnvironment;
    }
    return firstExecutable(engineCandidates());
}

std::optional<QString> locateFFmpeg()
{
    return firstExecutable(ffmpegCandidates());
}

bool hasFFmpeg()
{
    return locateFFmpeg().has_value();
}
