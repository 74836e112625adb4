#pragma once

#include "support/AppProcess.h"
#include "support/CloudStandIns.h"
#include "support/TestHome.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

// A test of the built application in a temporary home, talking to the stand-ins of the
// cloud services. Every run ends the same way: the application was still running (unless
// the test ended it), ends when asked to, the stand-ins saw no fault and no credential
// reached its output or its in-app log; on a failure its stderr and in-app log are printed.
class CloudAppTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Synchronizes the user defaults written so far, names the stand-ins in the home's
    // services file, lets the country check answer `country` and starts the
    // application with the logging rules `rules` (which hold "vexo.app.info=true");
    // returns once it is ready (AppProcess::waitUntilReady()).
    void startApp(const QByteArray& country, const QString& rules);

    // The clip that plays into the default source during each recording (empty where
    // nothing is recorded); set before the first test is made.
    static inline QByteArray s_speech;

    TestHome home;
    CloudStandIns cloud{s_speech};
    AppProcess app{home};
    // Set by a test that ends the application itself: its end is then no fault.
    bool appEndsInTest = false;
};
