#pragma once

#include <QtGlobal>

// One block of audio as the controller hands it to its delegate: the channel count, the
// byte size and the bytes (owned by the controller; valid during the call only).
struct RQAudioBuffer
{
    quint32 mNumberChannels = 1;
    quint32 mDataByteSize = 0;
    void* mData = nullptr;
};
