#pragma once

#include "VideoReleaseError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUrl>

// The release document the maker publishes: the newest version, where its archive lies, and how to
// recognise that archive.
struct VideoPublicRelease
{
    Q_GADGET
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(qint64 build MEMBER build)
    Q_PROPERTY(QUrl downloadURL MEMBER downloadURL)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QString sha256 MEMBER sha256)

public:
    QString version;
    qint64 build = 0;
    QUrl downloadURL;
    qint64 bytes = 0;
    QString sha256;

    bool operator==(const VideoPublicRelease &) const = default;

    // All five keys required with their JSON types; other keys are ignored.
    static VideoReleaseResult<VideoPublicRelease> fromJson(const QByteArray &json);
    QJsonObject toJson() const;
    // Keys in the order of the record's fields.
    QByteArray toJsonText() const;

    // Fails with "The release information could not be verified." on the first rule broken.
    std::optional<VideoReleaseError> validate() const;
    bool isNewer(const QString &installedVersion, qint64 installedBuild) const;
    // "zip" or "dmg" (validated), from the download address's path.
    QString archiveExtension() const;
};

// Numeric string comparison without a locale: runs of digits compare by value (leading zeros do not
// count), other characters by code, and a text that ends first orders first.
int compareVersionTexts(const QString &a, const QString &b);

Q_DECLARE_METATYPE(VideoPublicRelease)
