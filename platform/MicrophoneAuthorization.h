#pragma once

#include <functional>

// Whether the application may record from a microphone.
class MicrophoneAuthorization
{
public:
    enum Status {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        Authorized = 3,
    };

    virtual ~MicrophoneAuthorization() = default;
    virtual Status status() = 0;
    // Asks for access; `completion` runs later on the main thread with the answer.
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
};
