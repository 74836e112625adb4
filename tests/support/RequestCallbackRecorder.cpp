#include "support/RequestCallbackRecorder.h"

#include <QCoreApplication>
#include <QThread>

RQRequestCallback RequestCallbackRecorder::callback()
{
    return [this](int c, const QVariant& o) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
        ++calls;
        code = c;
        object = o;
    };
}
