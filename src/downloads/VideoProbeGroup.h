#pragma once

#include "VideoDownloadCancellation.h"

#include <memory>
#include <mutex>
#include <vector>

// The cancellation handles of every probe one model started. When the model goes, closing the group
// stops them all, and a probe that registers afterwards is stopped at once: no probe outlives its model.
class VideoProbeGroup {
public:
    void add(const std::shared_ptr<VideoDownloadCancellation> &handle)
    {
        std::unique_lock held(m_lock);
        if (m_closed) {
            held.unlock();
            handle->cancel();
            return;
        }
        std::erase_if(m_handles, [](const auto &weak) { return weak.expired(); });
        m_handles.push_back(handle);
    }

    void close()
    {
        std::vector<std::weak_ptr<VideoDownloadCancellation>> handles;
        {
            std::lock_guard held(m_lock);
            m_closed = true;
            handles.swap(m_handles);
        }
        for (const auto &weak : handles)
            if (const auto handle = weak.lock())
                handle->cancel();
    }

private:
    std::mutex m_lock;
    bool m_closed = false;
    std::vector<std::weak_ptr<VideoDownloadCancellation>> m_handles;
};
