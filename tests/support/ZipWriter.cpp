#include "ZipWriter.h"

#include <QFile>
#include <QtEndian>

namespace tavrin::test {

namespace {

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

void ZipWriter::addFile(const QString &name, const QByteArray &data, unsigned mode)
{
    m_entries.append({name.toUtf8(), data, mode});
}

void ZipWriter::addDirectory(const QString &name, unsigned mode)
{
    m_entries.append({name.toUtf8(), {}, mode});
}

void ZipWriter::addSymlink(const QString &name, const QString &target)
{
    m_entries.append({name.toUtf8(), target.toUtf8(), 0120777});
}

QByteArray ZipWriter::archive() const
{
    QByteArray out;
    QByteArray central;
    for (const Entry &entry : m_entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(entry.data);
        // Local file header.
        put32(out, 0x04034b50);
        put16(out, 10);       // version needed
        put16(out, 0x0800);   // names are UTF-8
        put16(out, 0);        // stored
        put16(out, 0);        // time
        put16(out, 0x21);     // date: 1980-01-01
        put32(out, crc);
        put32(out, quint32(entry.data.size()));
        put32(out, quint32(entry.data.size()));
        put16(out, quint16(entry.name.size()));
        put16(out, 0);
        out.append(entry.name);
        out.append(entry.data);
        // Central directory entry, made by Unix (3) so the mode bits count.
        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 30);
        put16(central, 10);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(entry.data.size()));
        put32(central, quint32(entry.data.size()));
        put16(central, quint16(entry.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, quint32(entry.mode) << 16 | ((entry.mode & 040000) ? 0x10 : 0));
        put32(central, offset);
        central.append(entry.name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::write(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(archive()) >= 0;
}

} // namespace tavrin::test
