#pragma once

#include <QWidget>

class QLineEdit;

// An ordinary window of this process at (100, 100), 400 x 200, holding one line edit:
// shown, activated and with the keyboard in its field, as the window a user types in.
class FrontEditorWindow : public QWidget
{
public:
    FrontEditorWindow();

    QLineEdit* field() const { return m_field; }
    // Waits until the window system has made it the focus window.
    bool waitUntilFocused() const;

private:
    QLineEdit* m_field;
};
