#include "BrowserEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QQuickWindow>

QT_BEGIN_NAMESPACE
// Qt's own setter of the context every OpenGL context of the process shares with (exported, not in a
// public header); Qt makes that context itself only when the application object is made.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

Q_LOGGING_CATEGORY(lcBrowserEngine, "tavrin.browser.engine")

QStringList BrowserEngine::libraryCandidates()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir::cleanPath(QCoreApplication::applicationDirPath()
                                      + QStringLiteral("/" TAVRIN_BROWSER_ENGINE_INSTALLED));
    candidates << QStringLiteral(TAVRIN_BROWSER_ENGINE_BUILT);
    return candidates;
}

BrowserEngine *BrowserEngine::shared()
{
    static BrowserEngine *engine = [] () -> BrowserEngine * {
        prepareForPages();
        QString errors;
        for (const QString &path : libraryCandidates()) {
            if (!QFileInfo::exists(path))
                continue;
            // Kept loaded for the life of the process: the engine cannot be unloaded.
            auto *library = new QLibrary(path);
            library->setLoadHints(QLibrary::PreventUnloadHint);
            if (auto entry = reinterpret_cast<BrowserEngineEntry>(library->resolve(TAVRIN_BROWSER_ENGINE_ENTRY))) {
                qCInfo(lcBrowserEngine).noquote() << "Web engine loaded from" << path;
                return entry();
            }
            errors += u'\n' + library->errorString();
            delete library;
        }
        qCWarning(lcBrowserEngine).noquote() << "The web engine could not be loaded; the browser stays empty."
                                             << (errors.isEmpty() ? libraryCandidates().join(u' ') + QStringLiteral(" missing") : errors);
        return nullptr;
    }();
    return engine;
}

void BrowserEngine::prepareForPages()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // As Qt makes it at start when asked to share contexts: kept even where the platform has no OpenGL
    // (the engine then composites in software).
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

void BrowserEngine::prepareApplication()
{
    // The windows are drawn by Qt Quick's software renderer unless the environment names another
    // scene graph. The program's views are still pictures most of the time: the software renderer
    // redraws only what changed and needs no graphics driver, where OpenGL on a machine without a GPU
    // (llvmpipe) loads about 50 MB of driver and compiler and renders every frame whole on all cores.
    // The engine gets the context it shares its pages through when it first loads (prepareForPages).
    // (Qt 6.4's graphicsApi() still reports OpenGL once the software renderer is chosen, so the choice
    // is made here from the environment alone.)
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (backend == "software" || (backend.isEmpty() && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return;
    }
    // On a graphics interface the engine draws with, it shares the windows' contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan
        && api != QSGRendererInterface::Metal && api != QSGRendererInterface::Direct3D11)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}
