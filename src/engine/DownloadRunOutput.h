#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

// Passes on at most one "downloading" progress line per stream (media id and format id) every 0.3 s,
// for engines without --progress-delta, which print one per block read. Every other line passes.
class ProgressLineThrottle {
public:
    using Clock = std::chrono::steady_clock;
    bool admit(QStringView line, Clock::time_point now = Clock::now());

private:
    QHash<QString, Clock::time_point> m_lastPassed;
};

// Follows a run's output (every line but plan and progress lines) for the text that explains a
// failure: the last line holding "ERROR:", else the last line of a Python traceback, else none.
class RunFailureText {
public:
    void note(QStringView line);
    std::optional<QString> text() const { return m_lastError ? m_lastError : m_tracebackEnd; }

private:
    std::optional<QString> m_lastError;
    std::optional<QString> m_tracebackEnd;
    bool m_inTraceback = false;
};
