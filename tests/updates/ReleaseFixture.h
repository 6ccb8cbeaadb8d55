#pragma once

// Release material made at test time with scripts/package-release.sh: a throwaway signing key, install
// folders, their zip archives and release documents, and a small stand-in program.

#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtTest>

#ifndef TAVRIN_SOURCE_DIR
#error "TAVRIN_SOURCE_DIR must be set by the build"
#endif

namespace tavrin::test {

inline QString packageScript()
{
    return QStringLiteral(TAVRIN_SOURCE_DIR "/scripts/package-release.sh");
}

inline QString swapHelper()
{
    return QStringLiteral(TAVRIN_SWAP_HELPER);
}

// Runs the packaging script; its last output line (a path) or an empty text on failure.
inline QString package(const QStringList &arguments)
{
    const ToolRun run = runTool(packageScript(), arguments, 120000);
    if (!run.succeeded()) {
        qWarning().noquote() << "package-release.sh" << arguments << run.describe();
        return {};
    }
    return QString::fromUtf8(run.out).trimmed().split(QLatin1Char('\n')).last();
}

inline bool makeKey(const QString &path)
{
    return runTool(packageScript(), {QStringLiteral("--new-key"), path}).succeeded();
}

// Base64 of the raw public key, as the build setting takes it.
inline QByteArray publicKeyBase64(const QString &keyPath)
{
    return runTool(packageScript(), {QStringLiteral("--public-key"), keyPath}).out.trimmed();
}

// A stand-in program: writes nothing, sleeps until killed.
inline QString writeSleeper(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\nexec sleep 600\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return path;
}

// An install folder "Tavrin Video Downloader.app" in `root` for `program`, signed with `key`, at the
// version and build of this build (as installed now); its path, or an empty text.
inline QString installCurrentVersion(const QString &program, const QString &key, const QString &root,
                                     const QString &version, const QString &build)
{
    return package({QStringLiteral("--program"), program, QStringLiteral("--swap"), swapHelper(), QStringLiteral("--key"), key,
                    QStringLiteral("--out"), root, QStringLiteral("--version"), version, QStringLiteral("--build"), build,
                    QStringLiteral("--folder-only")});
}

// The names in a folder, hidden ones included.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace tavrin::test
