#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class SettingsStore;

// The text lookup as QML sees it (singleton "Texts"). Views pass the language they observe, so that a
// change of `video.language` re-evaluates every bound text at once:
//     text: Texts.localized("Settings", Texts.language)
//     text: Texts.localized("{count} of {total} selected", Texts.language, {count: n, total: m})
// Owned by the application; QML gets that instance.
class VideoTextLookup : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    explicit VideoTextLookup(SettingsStore* store, QObject* parent = nullptr);

    // The application's instance; when none was set, the first caller gets one over the application's
    // settings store, owned by the application object.
    static VideoTextLookup* instance();
    static void setInstance(VideoTextLookup* lookup);
    static VideoTextLookup* create(QQmlEngine*, QJSEngine*);

    // The stored selection ("en", "system"…), its resolved code, and whether it lays out right to left.
    QString language() const;
    QString languageCode() const;
    bool rightToLeft() const;
    // The 51 choices in picker order, each {code, name}.
    QVariantList languages() const;

    Q_INVOKABLE QString localized(const QString& text, const QString& language) const;
    Q_INVOKABLE QString localized(const QString& text, const QString& language, const QVariantMap& values) const;

signals:
    void languageChanged();

private:
    QPointer<SettingsStore> m_store;
};
