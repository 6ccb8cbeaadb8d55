#pragma once

#include "DesktopAppearance.h"
#include "SettingsStore.h"
#include "TextLookup.h"
#include "VideoTextLookup.h"
#include "VideoTheme.h"

#include <QDBusConnection>

// The settings, theme and text lookup that the views read, over a settings file of the benchmark's own,
// installed as the program's instances for as long as this lives.
struct BenchViewSingletons {
    explicit BenchViewSingletons(const QString &settingsFile)
        : store(settingsFile), desktop(QDBusConnection(QStringLiteral("none")), nullptr), theme(&store, &desktop),
          texts(&store)
    {
        SettingsStore::setInstance(&store);
        registerLanguageDefaults(store);
        VideoTheme::setInstance(&theme);
        VideoTextLookup::setInstance(&texts);
    }
    SettingsStore store;
    DesktopAppearance desktop;
    VideoTheme theme;
    VideoTextLookup texts;
};
