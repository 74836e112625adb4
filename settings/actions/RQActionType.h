#pragma once

#include <QtGlobal>

// What a user action opens.
enum RQActionType : qint64 {
    RQActionTypeWebAddress = 0,
    RQActionTypeApplication = 1,
    RQActionTypeFile = 2,
};
