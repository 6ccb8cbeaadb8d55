#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

// One of the maker's other desktop applications, and where it may be installed.
struct VideoEcosystemApp
{
    QString name;          // shown, and the row's identity
    QStringList filenames; // install folder names to look for, in order of preference
    QString symbol;        // icon name

    static const QList<VideoEcosystemApp> &all();

    // The first folder, in `filenames` order, that holds Contents/Info.json inside `folder`; nothing
    // else about it is checked.
    std::optional<QString> installedURL(const QString &folder) const;
};

// The "Add Tools" page's rows and actions: each row launches its installed application or opens the
// maker's page about its applications.
class VideoEcosystemPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString installRoot READ installRoot WRITE setInstallRoot NOTIFY appsChanged)

public:
    explicit VideoEcosystemPanel(QObject *parent = nullptr);

    // Each row: {name, symbol, installed, buttonTitle}, worked out when read.
    QVariantList apps() const;
    QString error() const { return m_error; }
    QString installRoot() const { return m_installRoot; }
    void setInstallRoot(const QString &root);

    // Looks the application up again, then launches it or opens the apps page.
    Q_INVOKABLE void activate(const QString &name);
    // Works the rows out again (installed or not), as each time the page is shown.
    Q_INVOKABLE void refresh() { emit appsChanged(); }

    // How links open (the desktop's default browser unless replaced, as tests do).
    void setLinkOpener(std::function<bool(const QUrl &)> opener) { m_openLink = std::move(opener); }

signals:
    void appsChanged();
    void errorChanged();

private:
    void setError(const QString &text);

    QString m_installRoot;
    QString m_error;
    std::function<bool(const QUrl &)> m_openLink;
};
