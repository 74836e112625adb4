/*
 * Keeps observers as shared entries, so a post's snapshot and the list see the same `removed`
 * flag. Removal marks entries, then erases them. A QPointer guard notices destroyed observers,
 * which are skipped and pruned after each post, and observerCount counts only live entries.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    // The raw pointer stays for identity matching after destruction, while the guard turns null;
    // an entry with a null observer never expires this way.
    entry->guard = observer;
    entry->name = name;
    entry->handler = std::move(handler);
    m_entries.push_back(entry);
}

void NotificationCenter::removeObserver(const QObject* observer)
{
    for (auto& e : m_entries) {
        // Marking before erasing lets a post already running, whose snapshot still holds this
        // entry, skip it.
        if (e->observer == observer)
            e->removed = true;
    }
    std::erase_if(m_entries, [](const auto& e) { return e->removed; });
}

void NotificationCenter::removeObserver(const QObject* observer, const QString& name)
{
    for (auto& e : m_entries) {
        if (e->observer == observer && e->name == name)
            e->removed = true;
    }
    std::erase_if(m_entries, [](const auto& e) { return e->removed; });
}

void NotificationCenter::postNotificationName(const QString& name, QObject* object,
                                              const QVariantMap& userInfo)
{
    const Notification note{name, object, userInfo};
    // A snapshot, so that handlers may add or remove observers while the post runs;
    // an observer removed (or destroyed) meanwhile is not called any more.
    std::vector<std::shared_ptr<Entry>> targets;
    for (const auto& e : m_entries) {
        if (e->name == name)
            targets.push_back(e);
    }
    for (const auto& e : targets) {
        if (e->removed || (e->observer && !e->guard))
            continue;
        e->handler(note);
    }
    // Pruning after delivery also drops entries whose observers were destroyed by a handler.
    std::erase_if(m_entries, [](const auto& e) { return e->removed || (e->observer && !e->guard); });
}

int NotificationCenter::observerCount(const QString& name) const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        return e->name == name && !e->removed && (!e->observer || e->guard);
    }));
}
