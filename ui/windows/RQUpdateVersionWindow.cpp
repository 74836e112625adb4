/*
 * Creates the update prompt window at the given geometry, with a white-backed RQUpdateVersionView
 * at its top-left corner as its content.
 */
#include "ui/windows/RQUpdateVersionWindow.h"

#include "ui/windows/RQUpdateVersionView.h"

RQUpdateVersionWindow::RQUpdateVersionWindow(const QRect& contentRect, Qt::WindowFlags styleMask,
                                             QWidget* parent)
    : QWidget(parent, styleMask | Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(contentRect);
    createUI();
}

void RQUpdateVersionWindow::createUI()
{
    auto* view = new RQUpdateVersionView(this);
    // A plain QWidget draws no background, so auto-fill with a white Window colour is what makes
    // the view opaque.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    // The frame it has in its layout.
    view->move(0, 0);
    m_versionView = view;
}
