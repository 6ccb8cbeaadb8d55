#include "MediaGenerator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tavrin::test {

namespace {

// Bump when the recipe below changes, so caches made by the old one are not reused.
constexpr char kRecipe[] = "media-v1";

// Small, short testsrc/sine clips; ultrafast keeps the whole set to about a second.
const QStringList kQuietArgs = {
    QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
    QStringLiteral("error"), QStringLiteral("-y"),
};

QStringList lavfiInputs(int width, int height, int rate, int tone)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                .arg(width).arg(height).arg(rate).arg(FixtureMedia::durationSeconds),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                .arg(tone).arg(FixtureMedia::durationSeconds)};
}

QStringList h264Aac()
{
    return QStringLiteral("-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 -threads 2 "
                          "-c:a aac -b:a 64k")
        .split(QLatin1Char(' '));
}

QStringList mp4Job(const QString &dir)
{
    QStringList args = kQuietArgs + lavfiInputs(320, 180, 15, 440);
    const struct { const char *name; const char *scale; } outputs[] = {
        {FixtureMedia::clip, nullptr},
        {FixtureMedia::clipB, "scale=256:144"},
        {FixtureMedia::clipC, "scale=160:90"},
    };
    for (const auto &o : outputs) {
        args << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a");
        if (o.scale)
            args << QStringLiteral("-vf") << QLatin1String(o.scale);
        args << h264Aac() << QStringLiteral("-movflags") << QStringLiteral("+faststart")
             << QDir(dir).filePath(QLatin1String(o.name));
    }
    return args;
}

QStringList hlsJob(const QString &dir)
{
    QDir(dir).mkpath(QStringLiteral("hls"));
    return kQuietArgs + lavfiInputs(320, 180, 10, 660)
        + QStringList{
            QStringLiteral("-filter_complex"),
            QStringLiteral("[0:v]split=3[a][b][c];[a]scale=640:360:flags=neighbor[v0];"
                           "[b]scale=1280:720:flags=neighbor[v1];[c]scale=1920:1080:flags=neighbor[v2]"),
            QStringLiteral("-map"), QStringLiteral("[v0]"), QStringLiteral("-map"), QStringLiteral("[v1]"),
            QStringLiteral("-map"), QStringLiteral("[v2]"),
            QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"), QStringLiteral("1:a"),
            QStringLiteral("-map"), QStringLiteral("1:a")}
        + h264Aac()
        + QStringList{
            QStringLiteral("-b:v:0"), QStringLiteral("300k"), QStringLiteral("-b:v:1"), QStringLiteral("800k"),
            QStringLiteral("-b:v:2"), QStringLiteral("1500k"),
            QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("1"),
            QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
            QStringLiteral("-hls_segment_filename"), QDir(dir).filePath(QStringLiteral("hls/%v/seg%d.ts")),
            QStringLiteral("-master_pl_name"), QStringLiteral("master.m3u8"),
            QStringLiteral("-var_stream_map"),
            QStringLiteral("v:0,a:0,name:360p v:1,a:1,name:720p v:2,a:2,name:1080p"),
            QDir(dir).filePath(QStringLiteral("hls/%v/index.m3u8"))};
}

QStringList dashJob(const QString &dir)
{
    QDir(dir).mkpath(QStringLiteral("dash"));
    return kQuietArgs + lavfiInputs(320, 180, 10, 880)
        + QStringList{
            QStringLiteral("-filter_complex"),
            QStringLiteral("[0:v]split=2[a][b];[a]scale=640:360:flags=neighbor[v0];"
                           "[b]scale=1280:720:flags=neighbor[v1]"),
            QStringLiteral("-map"), QStringLiteral("[v0]"), QStringLiteral("-map"), QStringLiteral("[v1]"),
            QStringLiteral("-map"), QStringLiteral("1:a")}
        + h264Aac()
        + QStringList{
            QStringLiteral("-b:v:0"), QStringLiteral("300k"), QStringLiteral("-b:v:1"), QStringLiteral("800k"),
            QStringLiteral("-f"), QStringLiteral("dash"), QStringLiteral("-seg_duration"), QStringLiteral("1"),
            QStringLiteral("-use_template"), QStringLiteral("1"), QStringLiteral("-use_timeline"), QStringLiteral("1"),
            QStringLiteral("-adaptation_sets"), QStringLiteral("id=0,streams=v id=1,streams=a"),
            QDir(dir).filePath(QLatin1String(FixtureMedia::dashManifest))};
}

bool writeSubtitles(const QString &dir)
{
    QFile file(QDir(dir).filePath(QLatin1String(FixtureMedia::subtitles)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("WEBVTT\n\n"
               "00:00:00.000 --> 00:00:01.000\nFirst fixture line\n\n"
               "00:00:01.000 --> 00:00:02.000\nSecond fixture line\n");
    return file.flush();
}

bool generate(const QString &dir, QString *error)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *error = QStringLiteral("ffmpeg not found on PATH");
        return false;
    }
    // The three encodes are independent; running them side by side roughly halves the wait.
    std::vector<std::unique_ptr<QProcess>> jobs;
    for (const QStringList &args : {mp4Job(dir), hlsJob(dir), dashJob(dir)}) {
        auto &job = jobs.emplace_back(std::make_unique<QProcess>());
        job->setProcessChannelMode(QProcess::MergedChannels);
        job->start(ffmpeg, args);
    }
    bool ok = writeSubtitles(dir);
    for (auto &job : jobs) {
        if (!job->waitForFinished(120000)) {
            job->kill();
            job->waitForFinished(5000);
        }
        if (job->exitStatus() != QProcess::NormalExit || job->exitCode() != 0) {
            *error = QStringLiteral("ffmpeg %1 failed: %2")
                         .arg(job->arguments().join(QLatin1Char(' ')),
                              QString::fromUtf8(job->readAll()) + job->errorString());
            ok = false;
        }
    }
    for (const char *name : {FixtureMedia::clip, FixtureMedia::clipB, FixtureMedia::clipC,
                             FixtureMedia::hlsMaster, FixtureMedia::dashManifest, FixtureMedia::subtitles}) {
        if (ok && QFileInfo(QDir(dir).filePath(QLatin1String(name))).size() <= 0) {
            *error = QStringLiteral("ffmpeg did not produce %1").arg(QLatin1String(name));
            ok = false;
        }
    }
    return ok;
}

} // namespace

QString MediaGenerator::cacheRoot()
{
    const QString configured = qEnvironmentVariable("TAVRIN_FIXTURE_CACHE");
    if (!configured.isEmpty())
        return configured;
    return QDir::temp().filePath(QStringLiteral("tavrin-fixture-media-%1").arg(getuid()));
}

QString MediaGenerator::ensure(QString *error)
{
    QString ignored;
    QString &why = error ? *error : ignored;
    const QString root = cacheRoot();
    const QString ready = QDir(root).filePath(QLatin1String(kRecipe));
    if (QFileInfo(ready).isDir())
        return ready;

    if (!QDir().mkpath(root)) {
        why = QStringLiteral("cannot create %1").arg(root);
        return {};
    }
    // Whoever holds the lock generates; the others wait and then find the folder in place. A lock left
    // by a dead process counts as stale at once, a live one never does (generation may be slow on CI).
    QLockFile lock(QDir(root).filePath(QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    // Polled rather than tryLock(timeout), whose back-off oversleeps the other process by seconds.
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!lock.tryLock(0)) {
        if (QFileInfo(ready).isDir())
            return ready;
        if (deadline.hasExpired()) {
            why = QStringLiteral("timed out waiting for %1").arg(lock.fileName());
            return {};
        }
        QThread::msleep(50);
    }
    if (QFileInfo(ready).isDir())
        return ready;

    QTemporaryDir work(QDir(root).filePath(QStringLiteral(".work-XXXXXX")));
    if (!work.isValid()) {
        why = work.errorString();
        return {};
    }
    if (!generate(work.path(), &why))
        return {};
    if (std::rename(QFile::encodeName(work.path()).constData(), QFile::encodeName(ready).constData()) != 0) {
        why = QStringLiteral("cannot rename %1 to %2").arg(work.path(), ready);
        return {};
    }
    work.setAutoRemove(false);
    return ready;
}

} // namespace tavrin::test
