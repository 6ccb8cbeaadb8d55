/*
 * Recognises an install folder by its layout and reads the program's details from its Info.json.
 * The search goes upward from an executable through bin and Contents to the bundle, and gives
 * nothing as soon as one step does not fit. Names read from Info.json are not checked on reading;
 * isPlainFileName() is the test for them, and executablePath() merely joins its parts.
 */
#include "VideoReleaseBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<VideoBundleInfo> VideoBundleInfo::read(const QString &bundlePath)
{
    QFile file(bundlePath + QStringLiteral("/Contents/Info.json"));
    // An Info.json is a few hundred bytes; anything large is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    VideoBundleInfo info;
    // toString() yields an empty text for other JSON types, so a CFBundleVersion written as the
    // number 42 reads as empty, not "42".
    info.identifier = object.value(QLatin1String("CFBundleIdentifier")).toString();
    info.version = object.value(QLatin1String("CFBundleShortVersionString")).toString();
    info.build = object.value(QLatin1String("CFBundleVersion")).toString();
    info.executable = object.value(QLatin1String("CFBundleExecutable")).toString();
    return info;
}

namespace VideoReleaseBundle {

// "/opt/X.app/Contents/bin/x" gives "/opt/X.app". The bundle's own name is not tested, so the
// ".app" ending is not required.
std::optional<QString> bundleOfExecutable(const QString &executablePath)
{
    const QFileInfo executable(executablePath);
    const QDir bin = executable.dir();
    if (bin.dirName() != QLatin1String("bin"))
        return std::nullopt;
    QDir contents = bin;
    if (!contents.cdUp() || contents.dirName() != QLatin1String("Contents"))
        return std::nullopt;
    QDir bundle = contents;
    if (!bundle.cdUp() || !QFileInfo(contents.filePath(QStringLiteral("Info.json"))).isFile())
        return std::nullopt;
    return bundle.absolutePath();
}

std::optional<QString> runningBundle()
{
    // applicationFilePath() resolves /proc/self/exe, so a symlink to the program does not count.
    return bundleOfExecutable(QCoreApplication::applicationFilePath());
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
        return false;
    // The backslash is refused although Linux allows it in file names; 0x7f is the DELETE control
    // character.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString executablePath(const QString &bundlePath, const QString &executable)
{
    return bundlePath + QStringLiteral("/Contents/bin/") + executable;
}

} // namespace VideoReleaseBundle
