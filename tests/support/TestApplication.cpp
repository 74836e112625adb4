/*
 * Gives the process the application's organization and application names, and keeps it running
 * after its last window closes.
 */
#include "support/TestApplication.h"

#include "app/PBApplication.h"

void TestApplication::setUp()
{
    PBApplication::setOrganizationName(QStringLiteral("vexo"));
    PBApplication::setApplicationName(QStringLiteral("vexo-mouse"));
    PBApplication::setQuitOnLastWindowClosed(false);
}
