#pragma once

#include "platform/MicrophoneAuthorization.h"

// The X11 desktop asks no per-application consent: recording is authorized when
// the audio server has a capture source (a source that is not a sink's monitor).
// Without one the application cannot be given access, which counts as restricted.
class PulseMicrophoneAuthorization : public MicrophoneAuthorization
{
public:
    Status status() override;
    void requestAccess(std::function<void(bool granted)> completion) override;
};
