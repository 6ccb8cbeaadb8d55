/*
 * Sifts a run's output line by line, holding back crowded progress lines and keeping the text that
 * explains a failure; both classes carry state from one line to the next, so lines must arrive in
 * order.
 */
#include "DownloadRunOutput.h"

#include "JsonValues.h"
#include "MetadataProbe.h"
#include "TransferMarkerLine.h"

bool ProgressLineThrottle::admit(QStringView line, Clock::time_point now)
{
    if (!line.startsWith(TransferMarkerLine::Progress))
        return true;
    const auto fields = splitMarkerFields<2>(line.mid(TransferMarkerLine::Progress.size()));
    if (!fields)
        return true;
    const QString stream = (*fields)[0].toString() + u'|' + (*fields)[1].toString();
    const auto last = m_lastPassed.constFind(stream);
    // After a line passes at 0 ms, one at 250 ms is held back and one at 310 ms passes. Held lines
    // leave the stored time alone, so a steady flow is thinned and not silenced.
    if (last != m_lastPassed.constEnd() && now - *last < std::chrono::milliseconds(300)) {
        const auto record = JsonValues::parseObject((*fields)[2]);
        // "finished" lines, and anything that is not a progress record, always pass.
        return !record || record->value(QLatin1String("status")).toString() != QLatin1String("downloading");
    }
    m_lastPassed.insert(stream, now);
    return true;
}

void RunFailureText::note(QStringView line)
{
    if (line.isEmpty())
        return;
    if (auto error = lastErrorLine({line}))
        m_lastError = error;
    if (line.startsWith(QLatin1String("Traceback (most recent call last):")))
        m_inTraceback = true;
    else if (m_inTraceback && !line.front().isSpace()) {
        m_tracebackEnd = line.toString();
        m_inTraceback = false;
    }
}
