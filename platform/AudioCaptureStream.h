#pragma once

// One capture in progress. Destroying it stops it as stop() does.
class AudioCaptureStream
{
public:
    virtual ~AudioCaptureStream() = default;

    // Pauses (corked) or resumes the delivery of blocks. False, with `status` filled, when
    // the sound server refused.
    virtual bool setCorked(bool corked, int* status) = 0;
    virtual bool isCorked() const = 0;
    // Ends the capture: no block is handed on once this returns.
    virtual void stop() = 0;
};
