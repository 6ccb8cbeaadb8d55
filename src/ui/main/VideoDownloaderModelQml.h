#pragma once

#include "RecordListModel.h"
#include "VideoDownloaderModel.h"

#include <QQmlEngine>

// The shared model and its list models as QML types, so views can declare typed properties. The model
// lives in the downloads library, which knows nothing of QML; views never create one.
struct VideoDownloaderModelQml {
    Q_GADGET
    QML_FOREIGN(VideoDownloaderModel)
    QML_NAMED_ELEMENT(VideoDownloaderModel)
    QML_UNCREATABLE("The application owns the download model.")
};

struct RecordListModelQml {
    Q_GADGET
    QML_FOREIGN(RecordListModel)
    QML_NAMED_ELEMENT(RecordListModel)
    QML_UNCREATABLE("Record lists belong to their model.")
};
