#include "VideoEcosystemApps.h"

#include "VideoReleaseBundle.h"
#include "VideoReleaseService.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

const QList<VideoEcosystemApp> &VideoEcosystemApp::all()
{
    static const QList<VideoEcosystemApp> apps = {
        {QStringLiteral("Tavrin Desk Steward"), {QStringLiteral("Tavrin Desk Steward.app")}, QStringLiteral("desktopcomputer")},
        {QStringLiteral("Tavrin Tunnel"),
         {QStringLiteral("Tavrin Tunnel.app"), QStringLiteral("Tavrin Tunnel Warden.app")},
         QStringLiteral("network.badge.shield.half.filled")},
        {QStringLiteral("ZELTRA PLAY DECK"),
         {QStringLiteral("ZELTRA PLAY DECK.app"), QStringLiteral("Zeltra Play Deck.app")},
         QStringLiteral("gamecontroller")},
    };
    return apps;
}

std::optional<QString> VideoEcosystemApp::installedURL(const QString &folder) const
{
    for (const QString &file : filenames) {
        const QString bundle = folder + QLatin1Char('/') + file;
        if (QFileInfo::exists(bundle + QStringLiteral("/Contents/Info.json")))
            return bundle;
    }
    return std::nullopt;
}

VideoEcosystemPanel::VideoEcosystemPanel(QObject *parent)
    : QObject(parent), m_installRoot(VideoReleaseService::installRoot()),
      m_openLink([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

void VideoEcosystemPanel::setInstallRoot(const QString &root)
{
    if (m_installRoot != root) {
        m_installRoot = root;
        emit appsChanged();
    }
}

QVariantList VideoEcosystemPanel::apps() const
{
    QVariantList rows;
    for (const VideoEcosystemApp &app : VideoEcosystemApp::all()) {
        const bool installed = app.installedURL(m_installRoot).has_value();
        rows.append(QVariantMap{{QStringLiteral("name"), app.name},
                                {QStringLiteral("symbol"), app.symbol},
                                {QStringLiteral("installed"), installed},
                                {QStringLiteral("buttonTitle"), installed ? QStringLiteral("Launch") : QStringLiteral("View App")}});
    }
    return rows;
}

void VideoEcosystemPanel::activate(const QString &name)
{
    const auto &apps = VideoEcosystemApp::all();
    const auto app = std::find_if(apps.begin(), apps.end(), [&](const VideoEcosystemApp &a) { return a.name == name; });
    if (app == apps.end())
        return;
    if (const auto bundle = app->installedURL(m_installRoot)) {
        // Its Info.json names the program; only a plain file name in its own bin folder is started.
        const auto info = VideoBundleInfo::read(*bundle);
        if (!info || !VideoReleaseBundle::isPlainFileName(info->executable))
            return setError(QStringLiteral("The application “%1” can’t be opened.").arg(QFileInfo(*bundle).fileName()));
        QProcess process;
        process.setProgram(VideoReleaseBundle::executablePath(*bundle, info->executable));
        if (!process.startDetached())
            setError(QStringLiteral("The application “%1” can’t be opened. %2")
                         .arg(QFileInfo(*bundle).fileName(), process.errorString()));
        return;
    }
    const QUrl page = VideoReleaseService::appsPage();
    if (!m_openLink(page))
        setError(QStringLiteral("Couldn’t open ") + page.host() + page.path() + QLatin1Char('.'));
}

void VideoEcosystemPanel::setError(const QString &text)
{
    if (m_error != text) {
        m_error = text;
        emit errorChanged();
    }
}
