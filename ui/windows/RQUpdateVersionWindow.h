#pragma once

#include <QRect>
#include <QWidget>

class RQUpdateVersionView;

// The update prompt: a window whose content is an RQUpdateVersionView at the frame it has
// in its layout, on a white background. It takes the keyboard like any window, and
// deletes itself when closed, so it stays alive after its creator lets go of it.
class RQUpdateVersionWindow : public QWidget
{
    Q_OBJECT
public:
    explicit RQUpdateVersionWindow(const QRect& contentRect, Qt::WindowFlags styleMask = Qt::Window,
                                   QWidget* parent = nullptr);

    RQUpdateVersionView* versionView() const { return m_versionView; }
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }

private:
    void createUI();

    RQUpdateVersionView* m_versionView = nullptr;
};
