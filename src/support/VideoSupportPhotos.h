#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

// The checks a picked photo passes before it is attached, and its preview. They read and decode the
// file: run them off the main thread.

// Whether the bytes decode as an image. Decoding goes through QImageReader, whose allocation limit
// refuses pictures too large to hold in memory (a small file can claim 60,000 × 60,000 pixels).
bool supportImageDecodes(const QByteArray &bytes);

struct VideoSupportPhotoCheck
{
    QImage thumbnail;   // 100 × 70, the whole picture scaled to fill it
    QString warning;    // English; empty when the photo may be attached
};

// Readable, a regular file named .png/.jpg/.jpeg/.webp (any letter case), at most 5 MiB, decodable.
VideoSupportPhotoCheck checkSupportPhoto(const QUrl &url);
