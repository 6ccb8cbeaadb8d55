// Throughput of the direct media transfer against `curl -o` for a 1 GB file served from 127.0.0.1.
#include "BenchFileServer.h"
#include "BenchTiming.h"
#include "DirectVideoTransfer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 1 GB of random bytes (a media file's content does not matter to a transfer); made once and kept.
QString ensureBigFile()
{
    const QString path = benchMediaFolder() + "/big-1gb.mp4";
    constexpr qint64 size = 1000 * 1000 * 1000;
    if (QFileInfo(path).size() == size)
        return path;
    std::fprintf(stderr, "generating the 1 GB file (once)…\n");
    QFile file(path + ".building");
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(8 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    file.close();
    QFile::remove(path);
    return file.rename(path) ? path : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString curl = QStandardPaths::findExecutable("curl");
    const QString big = ensureBigFile();
    if (curl.isEmpty() || big.isEmpty()) {
        std::fprintf(stderr, "needs curl and room for a 1 GB file\n");
        return 1;
    }
    BenchFileServer server(QFileInfo(big).absolutePath().toStdString());
    const QUrl link(QString::fromStdString(server.url("big-1gb.mp4")));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir out(QDir::tempPath() + "/tavrin-bench-XXXXXX");
    const QString target = out.filePath("big-1gb.mp4");
    qint64 reports = 0;

    const auto direct = [&] {
        QFile::remove(target);
        DirectVideoTransfer transfer(target, [&](const QString &) { ++reports; }, nullptr);
        const QString result = transfer.run(link);
        if (!result.startsWith("SAVED:"))
            std::fprintf(stderr, "direct transfer: %s\n", qPrintable(result));
        return result.startsWith("SAVED:") && QFileInfo(target).size() == QFileInfo(big).size();
    };
    const auto withCurl = [&] {
        QFile::remove(target);
        return QProcess::execute(curl, {"-s", "-f", "--noproxy", "*", "-o", target, link.toString()}) == 0
            && QFileInfo(target).size() == QFileInfo(big).size();
    };

    std::printf("direct transfer against curl -o, 1 GB from 127.0.0.1, median of %d\n", rounds);
    const SideBySide times = sideBySide(rounds, direct, withCurl);
    if (times.first == 0)
        return 1;
    std::printf("  DirectVideoTransfer %7.2f s  %7.0f MB/s  (%lld progress lines over all rounds)\n", times.first,
                1000 / times.first, reports);
    std::printf("  curl -o             %7.2f s  %7.0f MB/s\n", times.second, 1000 / times.second);
    std::printf("  throughput ratio    %7.3f\n", times.second / times.first);
    return 0;
}
