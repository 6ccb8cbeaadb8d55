#include "RunningWork.h"

#include "VideoDownloadCancellation.h"

#include <vector>

RunningWork::Registration::~Registration()
{
    if (m_owner)
        m_owner->remove(m_id);
}

RunningWork &RunningWork::shared()
{
    // Never destroyed: a detached thread may still end its registration while the program exits.
    static RunningWork *work = new RunningWork;
    return *work;
}

RunningWork::Registration RunningWork::add(const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    bool ending;
    std::uint64_t id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextID++;
        m_work.emplace(id, cancellation);
        ending = m_ending;
    }
    if (ending && cancellation)
        cancellation->cancel();
    return Registration(this, id);
}

void RunningWork::remove(std::uint64_t id)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.erase(id);
    }
    m_changed.notify_all();
}

bool RunningWork::cancelAllAndWait(std::chrono::milliseconds limit)
{
    std::vector<std::shared_ptr<VideoDownloadCancellation>> handles;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        for (const auto &[id, handle] : m_work) {
            if (handle)
                handles.push_back(handle);
        }
    }
    // Outside the lock: a cancel waits for a commit in progress, which must be free to finish.
    for (const auto &handle : handles)
        handle->cancel();
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_work.empty(); });
}

std::size_t RunningWork::count() const
{
    std::lock_guard lock(m_mutex);
    return m_work.size();
}
