#pragma once

#include "platform/OpenPanel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

// Answers each run of the panel with the next scripted choice (nothing: cancelled)
// at once, so no test waits on a modal dialog; with no choice left it cancels. It
// keeps where each run was asked to start.
class FakeOpenPanel : public OpenPanel
{
    Q_OBJECT
public:
    using OpenPanel::OpenPanel;

    QList<std::optional<QUrl>> choices;
    int runs = 0;
    QPointer<QWidget> lastParent;
    QList<Start> starts;

    std::optional<QUrl> chooseFileOrFolder(QWidget* parent, const Start& start) override
    {
        ++runs;
        lastParent = parent;
        starts << start;
        return choices.isEmpty() ? std::nullopt : choices.takeFirst();
    }
};
