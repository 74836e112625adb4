#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>

// The application's icon in the desktop's status area.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~StatusItem() override = default;

    virtual void setImage(const QIcon& image) = 0;
    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    // Where the icon is on screen, or an empty rectangle when the desktop does not tell.
    virtual QRect geometry() const = 0;

Q_SIGNALS:
    void clicked();
};
