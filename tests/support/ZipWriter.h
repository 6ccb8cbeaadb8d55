#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrin::test {

// Writes zip archives with whatever entries a test needs, odd ones included (absolute names, "..",
// backslashes, symbolic links, set-id modes), which the zip tool refuses to make. Entries are stored
// uncompressed with Unix attributes.
class ZipWriter
{
public:
    void addFile(const QString &name, const QByteArray &data, unsigned mode = 0100644);
    void addDirectory(const QString &name, unsigned mode = 040755); // name ends with "/"
    void addSymlink(const QString &name, const QString &target);
    QByteArray archive() const;
    bool write(const QString &path) const;

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        unsigned mode;
    };
    QList<Entry> m_entries;
};

} // namespace tavrin::test
