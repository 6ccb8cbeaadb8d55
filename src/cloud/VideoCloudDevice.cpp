/*
 * Reads the machine id, hardware model and system version and reduces each to a plain, bounded
 * form. The functions without parameters pass the real sources to their "From" counterparts, which
 * do the parsing. Model and version fall back to fixed text, while a missing identity is an error,
 * since the session key is derived from it.
 */
#include "VideoCloudDevice.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVersionNumber>

namespace VideoCloudDevice {

VideoCloudResult<QString> deviceIdentity()
{
    return deviceIdentityFrom({QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

VideoCloudResult<QString> deviceIdentityFrom(const QStringList &files)
{
    static const QRegularExpression machineId(QStringLiteral("^[0-9a-fA-F]{32}$"));
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "uninitialized" or an empty file during first boot is no identity.
        const QString id = QString::fromLatin1(file.read(64)).trimmed();
        // The id salts the session key, so its case is folded: the same digits in another case
        // must not give another key.
        if (machineId.match(id).hasMatch())
            return id.toLower();
    }
    return VideoCloudError::failure(VideoCloudText::deviceIdentityUnavailable);
}

QString modelIdentifierFrom(const QString &productNameFile)
{
    const QString fallback = QStringLiteral("Linux PC");
    QFile file(productNameFile);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    QByteArray raw = file.read(256);
    const qsizetype zero = raw.indexOf('\0');
    if (zero >= 0)
        raw.truncate(zero);
    raw = raw.trimmed();
    if (raw.size() < 2 || raw.size() > 127)
        return fallback;
    // A header value must not carry control characters; invalid UTF-8 becomes the replacement character.
    QString model = QString::fromUtf8(raw);
    model.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    // The length is tested again because removing control characters can shorten the text: a
    // letter followed by one control byte passes as 2 bytes but leaves 1 character.
    return model.size() < 2 ? fallback : model;
}

QString macModelIdentifier()
{
    static const QString value = modelIdentifierFrom(QStringLiteral("/sys/class/dmi/id/product_name"));
    return value;
}

QString versionStringFrom(const QString &productVersion, const QString &kernelVersion)
{
    // Only the leading numeric part is parsed and absent parts count as 0: "6.8.0-45-generic"
    // gives 6.8.0 and "24.04" gives 24.4.0. Text with no leading number, such as "rolling", moves
    // on to the kernel version.
    for (const QString &text : {productVersion, kernelVersion}) {
        const QVersionNumber version = QVersionNumber::fromString(text);
        if (version.isNull())
            continue;
        return QStringLiteral("%1.%2.%3")
            .arg(version.majorVersion())
            .arg(version.minorVersion())
            .arg(version.microVersion());
    }
    return QStringLiteral("0.0.0");
}

QString macOSVersionString()
{
    static const QString value = versionStringFrom(QSysInfo::productVersion(), QSysInfo::kernelVersion());
    return value;
}

} // namespace VideoCloudDevice
