#pragma once

#include <QObject>
#include <QUrl>

#include <optional>

class QWidget;

// The open panel: the user chooses one existing file or folder, run modally over
// `parent`'s window.
class OpenPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~OpenPanel() override = default;

    // The file URL of the chosen item; nothing when the user cancels.
    virtual std::optional<QUrl> chooseFileOrFolder(QWidget* parent) = 0;
};
