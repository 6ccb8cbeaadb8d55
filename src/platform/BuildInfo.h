#pragma once

#include <QString>

// The version and build number this copy of the program was built as (CMake settings TAVRIN_VERSION and
// TAVRIN_BUILD_NUMBER); everything that reports them reads them here, so they can never disagree.
namespace BuildInfo {
QString version();
QString buildNumber();
} // namespace BuildInfo
