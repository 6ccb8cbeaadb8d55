#pragma once

#include <QString>

#include <optional>

// Fixed-format texts of live figures, the same in every interface language.

// "%.1f GB" from 1,000,000,000 bytes on, else "%.1f MB".
QString byteSizeText(double bytes);
// "m:ss" below an hour, "h:mm:ss" from then on; none for a negative, non-finite or too large value.
std::optional<QString> durationText(double seconds);
// The label a preset name is shown with.
QString formatDisplayName(const QString &preset);
// "Available", "Unavailable", or none when unknown.
std::optional<QString> availabilityText(std::optional<bool> available);
