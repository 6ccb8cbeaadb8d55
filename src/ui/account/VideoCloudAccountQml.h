#pragma once

#include "VideoCloudAccount.h"
#include "VideoCloudHistoryModel.h"

#include <QQmlEngine>

// The account and its history list as QML types, so the views can declare typed properties. They live
// in the cloud library, which knows nothing of QML; views never create them.
struct VideoCloudAccountQml {
    Q_GADGET
    QML_FOREIGN(VideoCloudAccount)
    QML_NAMED_ELEMENT(VideoCloudAccount)
    QML_UNCREATABLE("The download model owns the cloud account.")
};

struct VideoCloudHistoryModelQml {
    Q_GADGET
    QML_FOREIGN(VideoCloudHistoryModel)
    QML_NAMED_ELEMENT(VideoCloudHistoryModel)
    QML_UNCREATABLE("The history list belongs to its account.")
};
