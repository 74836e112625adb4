#include "platform/linux/WebEngineModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>

// Qt's own hook for the context that every OpenGL context of the process shares; the
// web engine renders through it. Qt makes it at start-up only when asked to, which
// costs every start the OpenGL driver, so it is made here, before the engine loads.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

Q_LOGGING_CATEGORY(lcWebEngineModule, "vexo.web")

WebEngineModule::WebEngineModule() = default;

WebEngineModule::~WebEngineModule()
{
    // The module's objects live until the process ends; the library stays mapped.
    if (m_library)
        m_library->setLoadHints(QLibrary::PreventUnloadHint);
}

QStringList WebEngineModule::candidatePaths()
{
    const QString bin = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("/vexo-mouse/libvexo_webengine.so");
    QStringList paths{bin + QStringLiteral("/../") + QStringLiteral(VEXO_INSTALL_LIBDIR) + name};
    const QString plain = bin + QStringLiteral("/../lib") + name;
    if (!paths.contains(plain))
        paths << plain;
    return paths;
}

bool WebEngineModule::load()
{
    if (m_tried)
        return m_factory != nullptr;
    m_tried = true;
    QString path;
    for (const QString& candidate : candidatePaths()) {
        if (QFileInfo::exists(candidate)) {
            path = QFileInfo(candidate).canonicalFilePath();
            break;
        }
    }
    if (path.isEmpty()) {
        qCWarning(lcWebEngineModule).noquote()
            << "The web engine module is not installed; web pages stay empty (looked in"
            << candidatePaths().join(QStringLiteral(", ")) << ")";
        return false;
    }
    if (!QOpenGLContext::globalShareContext()) {
        auto* share = new QOpenGLContext(QCoreApplication::instance());
        if (!share->create())
            qCInfo(lcWebEngineModule) << "No OpenGL context for the web engine; it draws in software";
        qt_gl_set_global_share_context(share);
    }
    m_library = std::make_unique<QLibrary>(path);
    m_library->setLoadHints(QLibrary::PreventUnloadHint);
    const auto create =
        reinterpret_cast<VexoCreateWebViewFactory>(m_library->resolve("vexo_create_web_view_factory"));
    if (!create) {
        qCWarning(lcWebEngineModule).noquote()
            << "The web engine module" << path << "cannot be loaded:" << m_library->errorString();
        return false;
    }
    m_factory = create();
    return m_factory != nullptr;
}

WebView* WebEngineModule::createWebView(QWidget* host, const WebViewPolicy& policy)
{
    if (!load())
        return nullptr;
    return m_factory->createWebView(host, policy);
}
