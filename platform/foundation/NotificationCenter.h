#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

// A named notification as the default notification centre delivers it.
struct Notification
{
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// The process's notification centre: names are plain strings, delivery is synchronous,
// on the poster's thread, in the order the observers registered.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers `handler` for `name`, from any sender. The registration ends with
    // removeObserver(observer) or when `observer` is destroyed.
    void addObserver(QObject* observer, const QString& name, Handler handler);
    void removeObserver(const QObject* observer);
    void removeObserver(const QObject* observer, const QString& name);

    void postNotificationName(const QString& name, QObject* object = nullptr,
                              const QVariantMap& userInfo = {});

    int observerCount(const QString& name) const;

private:
    struct Entry
    {
        const QObject* observer;
        QPointer<QObject> guard;
        QString name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_entries;
};
