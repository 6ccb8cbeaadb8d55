#include "VideoInstallScript.h"

#include "VideoReleaseBundle.h"
#include "VideoReleaseService.h"

#include <QFileInfo>
#include <QStringList>

namespace VideoInstallScript {

namespace {

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString attempt(const Inputs &inputs)
{
    return QFileInfo(inputs.workFolder).fileName();
}

} // namespace

QString shellQuoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString stagedPath(const Inputs &inputs)
{
    return parentOf(inputs.app) + QStringLiteral("/.Tavrin-update-") + attempt(inputs) + QStringLiteral(".app");
}

QString backupPath(const Inputs &inputs)
{
    return parentOf(inputs.app) + QStringLiteral("/.Tavrin Video Downloader.previous-") + attempt(inputs)
        + QStringLiteral(".app");
}

QString logPath(const Inputs &inputs)
{
    return inputs.workFolder + QStringLiteral("/install.log");
}

QString makeInstallScript(const Inputs &inputs)
{
    const QString oldProgram = shellQuoted(VideoReleaseBundle::executablePath(inputs.app, inputs.runningExecutable));
    const QString newProgram = shellQuoted(VideoReleaseBundle::executablePath(inputs.app, inputs.executable));
    const QString startOld = QStringLiteral("/usr/bin/setsid -f \"$app\"/Contents/bin/") + shellQuoted(inputs.runningExecutable);
    const QString helper = QStringLiteral("/Contents/bin/") + shellQuoted(VideoReleaseService::SwapHelperName);
    const QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("exec >") + shellQuoted(logPath(inputs)) + QStringLiteral(" 2>&1"),
        QStringLiteral("app=") + shellQuoted(inputs.app),
        QStringLiteral("source=") + shellQuoted(inputs.source),
        QStringLiteral("staged=") + shellQuoted(stagedPath(inputs)),
        QStringLiteral("backup=") + shellQuoted(backupPath(inputs)),
        // Puts the old folder back (exchanging it with the new one, or by two moves where the file system
        // cannot exchange), starts it and gives up.
        QStringLiteral("restore() {"),
        QStringLiteral("  \"$backup\"") + helper + QStringLiteral(" restore \"$app\" \"$backup\" \"$staged\""),
        QStringLiteral("  if [ $? -eq 3 ]; then /bin/mv \"$app\" \"$staged\"; /bin/mv \"$backup\" \"$app\"; fi"),
        QStringLiteral("  ") + startOld,
        QStringLiteral("  exit 1"),
        QStringLiteral("}"),
        QStringLiteral("count=0"),
        // Waits while the old process lives; a pid that now belongs to another program ends the wait too.
        QStringLiteral("while kill -0 \"$1\" 2>/dev/null && [ \"$(/usr/bin/readlink \"/proc/$1/exe\")\" = ")
            + oldProgram + QStringLiteral(" ]; do"),
        QStringLiteral("  count=$((count+1)); [ \"$count\" -lt 120 ] || exit 1"),
        QStringLiteral("  sleep 1"),
        QStringLiteral("done"),
        QStringLiteral("/bin/cp -a \"$source\" \"$staged\" || { ") + startOld + QStringLiteral("; exit 1; }"),
        QStringLiteral("(cd \"$staged\" && /usr/bin/sha256sum --check --strict --quiet Contents/MANIFEST) || { ")
            + startOld + QStringLiteral("; exit 1; }"),
        QStringLiteral("\"$app\"") + helper + QStringLiteral(" swap \"$staged\" \"$app\" \"$backup\""),
        QStringLiteral("swapped=$?"),
        QStringLiteral("if [ \"$swapped\" -eq 3 ]; then"),
        QStringLiteral("  /bin/mv \"$app\" \"$backup\" || { ") + startOld + QStringLiteral("; exit 1; }"),
        QStringLiteral("  if ! /bin/mv \"$staged\" \"$app\"; then"),
        QStringLiteral("    /bin/mv \"$backup\" \"$app\""),
        QStringLiteral("    ") + startOld,
        QStringLiteral("    exit 1"),
        QStringLiteral("  fi"),
        QStringLiteral("elif [ \"$swapped\" -ne 0 ]; then"),
        QStringLiteral("  ") + startOld,
        QStringLiteral("  exit 1"),
        QStringLiteral("fi"),
        QStringLiteral("/usr/bin/setsid -f \"$app\"/Contents/bin/") + shellQuoted(inputs.executable) + QStringLiteral(" || restore"),
        QStringLiteral("sleep 5"),
        // The new program must be running from the installed folder (its /proc entry's executable).
        QStringLiteral("found="),
        QStringLiteral("for exe in /proc/[0-9]*/exe; do"),
        QStringLiteral("  [ \"$(/usr/bin/readlink \"$exe\" 2>/dev/null)\" = ") + newProgram
            + QStringLiteral(" ] && { found=1; break; }"),
        QStringLiteral("done"),
        QStringLiteral("[ -n \"$found\" ] || restore"),
        QStringLiteral("# Retain archive, log and old app for recovery; no user state is removed."),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace VideoInstallScript
