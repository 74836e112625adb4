/*
 * A status-bar item for tests that keeps the icon and shown state it is given, reports a fixed
 * geometry, and emits clicked() on demand.
 */
#pragma once

#include "platform/StatusItem.h"

class FakeStatusItem : public StatusItem
{
    Q_OBJECT
public:
    using StatusItem::StatusItem;

    QIcon image;
    bool shown = false;
    QRect rect{1300, 0, 24, 24};

    void setImage(const QIcon& i) override { image = i; }
    void show() override { shown = true; }
    bool isVisible() const override { return shown; }
    QRect geometry() const override { return rect; }
    void click() { Q_EMIT clicked(); }
};
