#pragma once

class PulseAudioRig;
class XvfbServer;

// Starts the private servers a benchmark runs against; a server that does not start is
// said on stderr, and the benchmark then ends.
class BenchServers
{
public:
    static bool startDisplay(XvfbServer& xvfb);
    static bool startSound(PulseAudioRig& sound);
};
