/*
 * Converts a feature key event to and from the notification userInfo map, keeping both the event
 * type and the key code as decimal text under "type" and "keycode".
 */
#include "app/RQFeatureKeyEvent.h"

namespace {

const QString kType = QStringLiteral("type");
const QString kKeycode = QStringLiteral("keycode");

} // namespace

RQFeatureKeyEvent RQFeatureKeyEvent::withKeyCode(quint16 keyCode, quint32 eventType)
{
    return RQFeatureKeyEvent(QString::number(eventType), QString::number(keyCode));
}

QVariantMap RQFeatureKeyEvent::toUserInfo() const
{
    return QVariantMap{{kType, type}, {kKeycode, keycode}};
}

RQFeatureKeyEvent RQFeatureKeyEvent::fromUserInfo(const QVariantMap& userInfo)
{
    return RQFeatureKeyEvent(userInfo.value(kType).toString(), userInfo.value(kKeycode).toString());
}
