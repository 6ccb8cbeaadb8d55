#pragma once

#include <functional>

// The two questions the self-updater asks the application, filled in by the application once it has
// finished launching and empty before that. They live here, below every library, because the updater
// may not depend on the application that depends on it. Main thread only.
namespace VideoReleaseHooks {

// Whether an update may be installed now (no download would be cut off). Empty: do not install.
inline std::function<bool()> canInstallNow;
// Ends the program for good after the updater has started its install script. Empty: do not install.
inline std::function<void()> quitForUpdate;

} // namespace VideoReleaseHooks
