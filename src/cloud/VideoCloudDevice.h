#pragma once

#include "VideoCloudError.h"

#include <QString>
#include <QStringList>

// What the account code knows about this computer: a stable identity that binds the session vault to
// it, and the two values of the device headers. The header names and these function names still say
// "Mac"; the service expects them, and on Linux they carry the Linux values.
namespace VideoCloudDevice {

// The machine id (systemd's /etc/machine-id, else D-Bus's copy): 32 hexadecimal digits.
VideoCloudResult<QString> deviceIdentity();
VideoCloudResult<QString> deviceIdentityFrom(const QStringList &files);

// The hardware model (DMI product name), or "Linux PC" when it cannot be read; computed once.
QString macModelIdentifier();
QString modelIdentifierFrom(const QString &productNameFile);

// The operating system's version as major.minor.patch; computed once.
QString macOSVersionString();
QString versionStringFrom(const QString &productVersion, const QString &kernelVersion);

} // namespace VideoCloudDevice
