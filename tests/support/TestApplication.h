#pragma once

// The application object of a test or benchmark process, named as the application names
// its own (so that its settings and folders are the same) and kept running while no
// window is open.
class TestApplication
{
public:
    // Call once the PBApplication is made.
    static void setUp();
};
