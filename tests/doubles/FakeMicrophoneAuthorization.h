#pragma once

#include "platform/MicrophoneAuthorization.h"

#include <QCoreApplication>
#include <QTimer>

// Microphone authorization for tests: the status and the answer to a request are
// scripted; requests are counted.
class FakeMicrophoneAuthorization : public MicrophoneAuthorization
{
public:
    Status current = Authorized;
    bool grants = true;
    int requests = 0;

    Status status() override { return current; }
    void requestAccess(std::function<void(bool granted)> completion) override
    {
        ++requests;
        const bool granted = grants;
        QTimer::singleShot(0, QCoreApplication::instance(), [completion = std::move(completion), granted]() {
            if (completion)
                completion(granted);
        });
    }
};
