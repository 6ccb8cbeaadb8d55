#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// Splits fuzzer input into lines the way the runner hands them over: at '\n', as UTF-8 with invalid
// bytes replaced. Stops an invariant check with a crash the fuzzer reports.
inline void forEachLine(const uint8_t *data, size_t size, const std::function<void(const QString &)> &onLine)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        onLine(QString::fromUtf8(bytes.sliced(start, end - start)));
        start = end + 1;
    }
}

#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            __builtin_trap(); \
    } while (false)
