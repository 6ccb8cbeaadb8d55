#include "VideoUnifiedProgressState.h"

#include "TextLookup.h"
#include "VideoDownloaderModel.h"
#include "VideoDownloaderViewRules.h"
#include "VideoTransferTelemetry.h"

VideoUnifiedProgressState::VideoUnifiedProgressState(QObject *parent) : QObject(parent) {}

void VideoUnifiedProgressState::setModel(VideoDownloaderModel *model)
{
    if (m_model == model)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        using M = VideoDownloaderModel;
        for (auto signal : {&M::overallProgressChanged, &M::isCancellingChanged, &M::pausedChanged, &M::runningChanged,
                            &M::transferLabelChanged, &M::activeJobChanged})
            m_connections.append(connect(model, signal, this, &VideoUnifiedProgressState::changed));
    }
    emit modelChanged();
    emit changed();
}

void VideoUnifiedProgressState::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit languageChanged();
    emit changed();
}

bool VideoUnifiedProgressState::hasFraction() const { return m_model && m_model->overallProgress().fraction(); }

double VideoUnifiedProgressState::fraction() const
{
    return m_model ? m_model->overallProgress().fraction().value_or(0) : 0;
}

bool VideoUnifiedProgressState::completed() const { return hasFraction() && fraction() == 1.0; }

QString VideoUnifiedProgressState::percentText() const
{
    return m_model ? m_model->overallProgress().percentText().value_or(QStringLiteral("—")) : QStringLiteral("—");
}

bool VideoUnifiedProgressState::showsRate() const
{
    // A reported rate of 0 is still a rate.
    return m_model && !m_model->paused() && m_model->overallProgress().speed.has_value();
}

QString VideoUnifiedProgressState::rateText() const
{
    return showsRate() ? megabytesText(*m_model->overallProgress().speed) + QStringLiteral("/s") : QString();
}

bool VideoUnifiedProgressState::showsWave() const
{
    const double f = fraction();
    return hasFraction() && f > 0 && f < 1 && m_model->running() && !m_model->paused() && !m_model->isCancelling();
}

QString VideoUnifiedProgressState::bytesText() const
{
    if (!m_model)
        return {};
    const VideoOverallProgress &p = m_model->overallProgress();
    return VideoDownloaderView::progressBytesText(p.receivedBytes(), p.totalBytes(), m_language);
}

QString VideoUnifiedProgressState::statusText() const
{
    if (!m_model)
        return {};
    const VideoOverallProgress &p = m_model->overallProgress();
    return localized(VideoDownloaderView::progressStatusKey(m_model->isCancelling(), m_model->paused(), p.fraction(),
                                                            p.totalBytes(), p.receivedBytes(),
                                                            m_model->transferLabel()),
                     m_language);
}
