#pragma once

#include <QImage>
#include <QString>

class QWidget;

// The screenshots the tests leave for a look (in the build folder), and a rough check
// that one shows something.
class Screenshots
{
public:
    // The folder they go to, made where it is missing.
    static QString folder();
    // Distinct colours in a coarse sample of the image (every fourth pixel each way).
    static int colours(const QImage& image);
    // Once it is exposed: the window as it draws itself ("<name>.png") and as the X
    // server shows it with a margin around ("<name>-screen.png").
    static void saveWindow(QWidget* window, const QString& name);
};
