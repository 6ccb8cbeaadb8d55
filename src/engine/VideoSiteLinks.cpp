#include "VideoSiteLinks.h"

#include <QStringList>

bool isYouTubeLink(const QString &link)
{
    const QUrl url(link);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    return host == QLatin1String("youtu.be") || host == QLatin1String("youtube.com")
        || host.endsWith(QLatin1String(".youtube.com"));
}

bool isPlayableExtension(const QString &extension)
{
    static const QStringList playable = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                         QStringLiteral("webm")};
    return playable.contains(extension.toLower());
}

bool hasPlayableExtension(const QUrl &url)
{
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && isPlayableExtension(name.mid(dot + 1));
}
