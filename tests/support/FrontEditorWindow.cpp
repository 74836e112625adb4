/*
 * Builds a shown, activated editor window whose line edit holds focus, and polls until that window
 * becomes the application's focus window.
 */
#include "support/FrontEditorWindow.h"

#include "support/Wait.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

FrontEditorWindow::FrontEditorWindow()
{
    auto* layout = new QVBoxLayout(this);
    m_field = new QLineEdit(this);
    layout->addWidget(m_field);
    setGeometry(100, 100, 400, 200);
    show();
    activateWindow();
    m_field->setFocus();
}

bool FrontEditorWindow::waitUntilFocused() const
{
    // windowHandle() exists only once show() has created the native window, so it is not null
    // here.
    return waitUntil([&] { return QGuiApplication::focusWindow() == windowHandle(); });
}
