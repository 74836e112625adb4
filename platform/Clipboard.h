#pragma once

#include <QObject>
#include <QString>

// The general pasteboard: the desktop clipboard (not the selection), plain text only.
class Clipboard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clipboard() override = default;

    virtual QString text() const = 0;
    // Replaces the content by `text` as text/plain, with this application as owner.
    virtual void setText(const QString& text) = 0;
    virtual void clear() = 0;

Q_SIGNALS:
    // Another program has fetched the text that this application offers.
    void textFetched();
};
