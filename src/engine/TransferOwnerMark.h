#pragma once

#include <QString>

#include <optional>

// Transfer-time files in a download folder (a run's hidden transfer folder, a direct transfer's hidden
// partial file) carry an owner mark: an flock held for as long as the owning run lives. The kernel drops
// it when its owner ends, however it ends (kill -9 included), so a mark that can be taken again belongs
// to nobody, and what it marks is debris.
class TransferOwnerMark {
public:
    TransferOwnerMark(TransferOwnerMark &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TransferOwnerMark &operator=(TransferOwnerMark &&other) noexcept;
    TransferOwnerMark(const TransferOwnerMark &) = delete;
    ~TransferOwnerMark();

    // Marks a transfer folder just created: a lock file inside it.
    static std::optional<TransferOwnerMark> markFolder(const QString &folder);
    // Marks a partial file just created.
    static std::optional<TransferOwnerMark> markFile(const QString &path);

private:
    explicit TransferOwnerMark(int fd) : m_fd(fd) {}
    // Opens `path` with `flags` and locks it; none when it was removed before the lock was taken.
    static std::optional<TransferOwnerMark> lock(const QString &path, int flags);
    int m_fd = -1;
};

// The name of the lock file inside a transfer folder.
inline constexpr char TransferOwnerFileName[] = ".tavrin-owner";

// Removes the transfer folders and partial files in `folder` whose owner is gone. Marked ones whose owner
// lives are never touched; an unmarked transfer folder (from an older version, or a run that ended before
// it could mark it) goes only once it has not changed for ten minutes. Links are never followed.
void sweepStaleTransfers(const QString &folder);
