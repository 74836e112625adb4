#include "app/AppDelegate.h"
#include "app/PBApplication.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/TerminationSignalWatch.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Key capture and synthetic keys speak X11; under Wayland the application runs
    // through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr,
                         "vexo-mouse: no X11 display (DISPLAY is not set); start it in a desktop session.\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    PBApplication app(argc, argv);
    PBApplication::setOrganizationName(QStringLiteral("vexo"));
    PBApplication::setApplicationName(QStringLiteral("vexo-mouse"));
    PBApplication::setApplicationVersion(QStringLiteral(VEXO_VERSION));
    PBApplication::setQuitOnLastWindowClosed(false);

    // The end of the session, kill and Control-C end the application as its menu does,
    // through the event loop: everything below is torn down (the instance socket, the keys
    // bound for a paste). Queued, so that a signal during start-up waits for the loop.
    TerminationSignalWatch termination;
    QObject::connect(
        &termination, &TerminationSignalWatch::received, &app,
        []() {
            UserDefaults::standardUserDefaults().synchronize();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);

    SingleInstance instance;
    if (!instance.claim())
        return 0; // the running instance brought its window forward

    auto platform = Platform::createDesktop();
    AppDelegate delegate(*platform);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, [&delegate]() {
        delegate.applicationShouldHandleReopen(delegate.window()->isVisible());
    });
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
