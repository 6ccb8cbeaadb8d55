#pragma once

#include <QUrl>

#include <optional>

// Where support tickets go and where the support chat is: build settings (TAVRIN_SUPPORT_ENDPOINT,
// TAVRIN_SUPPORT_CHAT_URL in CMake), read once per call. The environment variable TAVRIN_SUPPORT_ENDPOINT
// may replace the endpoint, and is used only when it passes the endpoint checks.
namespace VideoSupportConfiguration {

// The form service's address; nothing when none is configured.
std::optional<QUrl> endpoint();
QUrl chatURL();

} // namespace VideoSupportConfiguration
