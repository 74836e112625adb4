/*
 * Starts the private X display or sound server for a benchmark; each returns whether it started,
 * and writes one line to stderr when it did not.
 */
#include "support/BenchServers.h"

#include "support/PulseAudioRig.h"
#include "support/XvfbServer.h"

#include <cstdio>

bool BenchServers::startDisplay(XvfbServer& xvfb)
{
    if (xvfb.start())
        return true;
    std::fprintf(stderr, "cannot start Xvfb\n");
    return false;
}

bool BenchServers::startSound(PulseAudioRig& sound)
{
    if (sound.start())
        return true;
    std::fprintf(stderr, "cannot start the sound server\n");
    return false;
}
