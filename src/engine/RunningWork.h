#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class VideoDownloadCancellation;

// Every download run, probe and warm-up in flight. Whatever ends the program cancels them all here and
// waits, for a bounded time, until each has cleaned up (its transfer folder, partial file and cookie
// copy removed, its last result posted) before the application object goes.
class RunningWork {
public:
    // Registered work; the registration ends when this goes, which the work's thread lets happen as
    // the last thing it does.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept : m_owner(other.m_owner), m_id(other.m_id) { other.m_owner = nullptr; }
        Registration &operator=(Registration &&) = delete;
        Registration(const Registration &) = delete;
        ~Registration();

    private:
        friend class RunningWork;
        Registration(RunningWork *owner, std::uint64_t id) : m_owner(owner), m_id(id) {}
        RunningWork *m_owner = nullptr;
        std::uint64_t m_id = 0;
    };

    static RunningWork &shared();

    // Registers work that `cancellation` stops. Once the program is ending, the work is cancelled at once.
    [[nodiscard]] Registration add(const std::shared_ptr<VideoDownloadCancellation> &cancellation);

    // Cancels everything registered (and whatever registers later) and waits until nothing is left or
    // `limit` has passed. True when nothing is left.
    bool cancelAllAndWait(std::chrono::milliseconds limit);

    std::size_t count() const;

private:
    void remove(std::uint64_t id);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, std::shared_ptr<VideoDownloadCancellation>> m_work;
    std::uint64_t m_nextID = 1;
    bool m_ending = false;
};
