#pragma once

// What a speech-socket manager records about its connection.
enum RQSocketStatus : long long {
    RQSocketStatusOpen = 0,
    RQSocketStatusFailed = 1,
    RQSocketStatusClosed = 2,
    RQSocketStatusReply = 4,
};
