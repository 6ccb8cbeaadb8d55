#include "BuildInfo.h"

namespace BuildInfo {

QString version()
{
    return QStringLiteral(TAVRIN_VERSION);
}

QString buildNumber()
{
    return QStringLiteral(TAVRIN_BUILD_NUMBER);
}

} // namespace BuildInfo
