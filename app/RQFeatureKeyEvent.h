#pragma once

#include <QString>
#include <QVariantMap>

#include <utility>

// A press or release of a feature key as the key filter hands it to the coordinator:
// the userInfo of "KeyNSNotificationCenter", two decimal texts.
class RQFeatureKeyEvent
{
public:
    RQFeatureKeyEvent() = default;
    RQFeatureKeyEvent(QString type, QString keycode) : type(std::move(type)), keycode(std::move(keycode)) {}

    // The event of a key code and an event type (10 key down, 11 key up).
    static RQFeatureKeyEvent withKeyCode(quint16 keyCode, quint32 eventType);

    // {"type": ..., "keycode": ...}
    QVariantMap toUserInfo() const;
    // An entry that is missing stays a null text, which equals no other text.
    static RQFeatureKeyEvent fromUserInfo(const QVariantMap& userInfo);

    bool isKeyDown() const { return type == QLatin1String("10"); }
    bool isKeyUp() const { return type == QLatin1String("11"); }
    // Key 79 voice translation, 80 dictation, 90 assistant.
    bool isVoiceTranslationKey() const { return keycode == QLatin1String("79"); }
    bool isDictationKey() const { return keycode == QLatin1String("80"); }
    bool isAssistantKey() const { return keycode == QLatin1String("90"); }

    // "10" key down, "11" key up.
    QString type;
    // "79", "80" or "90".
    QString keycode;
};
