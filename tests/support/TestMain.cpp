// The main of every test executable: a private home, a private X server where the
// test needs one, the application object, then GoogleTest.
#include "support/TestApplication.h"
#include "support/TestHome.h"
#include "support/XvfbServer.h"

#include "app/PBApplication.h"

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The tests run on private X servers, never in the Wayland session of whoever runs
    // them: the application in this process says so at its start otherwise.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    TestHome home;
    std::unique_ptr<XvfbServer> xvfb;
    if (qEnvironmentVariable("VEXO_TEST_LABEL") != QLatin1String("unit")) {
        xvfb = std::make_unique<XvfbServer>();
        if (!xvfb->start()) {
            fprintf(stderr, "cannot start Xvfb\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    PBApplication app(argc, argv);
    TestApplication::setUp();
    return RUN_ALL_TESTS();
}
