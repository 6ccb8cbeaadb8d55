#pragma once

// A QML engine over the Tavrin.Common module with the application's singletons over temporary settings,
// for view tests: create it in init(), load QML into its window, and destroy it in cleanup().

#include "DesktopAppearance.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "TextLookup.h"
#include "VideoTextLookup.h"
#include "VideoTheme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

struct QmlFixture {
    tavrin::test::TestEnvironment home;
    SettingsStore store{home.path("settings.json")};
    // No portal: the environment (TAVRIN_REDUCE_MOTION…) decides, as set before the fixture is made.
    DesktopAppearance desktop{QDBusConnection(QStringLiteral("none")), nullptr};
    VideoTheme theme{&store, &desktop};
    VideoTextLookup texts{&store};
    std::unique_ptr<QQmlEngine> engine;
    QQuickWindow window;
    QList<QObject*> objects;

    QmlFixture()
    {
        SettingsStore::setInstance(&store);
        registerLanguageDefaults(store);
        VideoTheme::setInstance(&theme);
        VideoTextLookup::setInstance(&texts);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath("qrc:/");
        window.resize(400, 300);
    }

    ~QmlFixture()
    {
        qDeleteAll(objects);
        engine.reset();
        VideoTextLookup::setInstance(nullptr);
        VideoTheme::setInstance(nullptr);
        SettingsStore::setInstance(nullptr);
    }

    // Creates the QML (which imports QtQuick and Tavrin.Common itself) in the window; null on errors.
    QQuickItem* load(const QByteArray& qml)
    {
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl("qrc:/test/View.qml"));
        QObject* object = component.create();
        if (!object) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        objects.append(object);
        auto* item = qobject_cast<QQuickItem*>(object);
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};
