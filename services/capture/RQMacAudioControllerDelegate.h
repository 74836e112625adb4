#pragma once

#include "services/capture/RQAudioBuffer.h"

// Receives each block the controller takes from the microphone, on the capture's thread.
class RQMacAudioControllerDelegate
{
public:
    virtual ~RQMacAudioControllerDelegate() = default;
    // `buffer` holds the block just taken; valid during the call only.
    virtual void processBuffer(const RQAudioBuffer* buffer) = 0;
};
