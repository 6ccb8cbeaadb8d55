#pragma once

#include "SettingsStore.h"

#include <QQmlEngine>

// The application's settings store as the QML singleton "Settings". The store lives in the platform
// library, which knows nothing of QML, so it is registered here as a foreign type.
struct SettingsStoreQml
{
    Q_GADGET
    QML_FOREIGN(SettingsStore)
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON

public:
    static SettingsStore* create(QQmlEngine*, QJSEngine*)
    {
        SettingsStore* store = SettingsStore::instance();
        if (store)
            QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
        return store;
    }
};
