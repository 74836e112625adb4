#pragma once

#include "ui/windows/RQVexoFloatingWindowController.h"

#include <QList>

class MainQueue;
class QScreen;
class RQVexoWorldTranslationView;
class RQWorldTranslationTextView;

// The word-translation panel: 320 by 430, its lower-left corner 520 points left of the
// right edge of the screen under the pointer and 100 above its bottom (the screen of the
// icon just clicked), above other windows and never
// activated; its content is an RQVexoWorldTranslationView with a close button of its
// own (or, in the form no feature opens, an RQWorldTranslationTextView). Nothing holds
// it: panels are found among the application's top-level windows, and a panel that is
// hidden or closed is released.
class RQWorldTranslationTextWindow : public RQVexoFloatingWindowController
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 430;

    explicit RQWorldTranslationTextWindow(MainQueue& queue, QWidget* parent = nullptr);
    ~RQWorldTranslationTextWindow() override;
    // A panel whose content is an RQWorldTranslationTextView.
    static RQWorldTranslationTextWindow* withTextView(MainQueue& queue, QWidget* parent = nullptr);

    // Every panel of the application that has not been released yet.
    static QList<RQWorldTranslationTextWindow*> allWindows();
    // The lower-left corner (y up) of a panel: (screen width - 520, 100); x is -520
    // without a screen.
    static QPoint panelOrigin(const QScreen* screen);

    // The content: one of the two is set.
    RQVexoWorldTranslationView* view() const { return m_view; }
    RQWorldTranslationTextView* textView() const { return m_textView; }
    // The screen under the pointer, the one a panel opened now stands on.
    static QScreen* screenUnderPointer();
    // Places the panel at its origin on the screen under the pointer and shows it in front
    // without activating it.
    void orderFrontAtPanelOrigin();
    // Hides the panel and releases it.
    void orderOut();

private:
    struct TextViewContent
    {
    };
    RQWorldTranslationTextWindow(MainQueue& queue, TextViewContent, QWidget* parent);
    void setUpWindow(QWidget* content);

    RQVexoWorldTranslationView* m_view = nullptr;
    RQWorldTranslationTextView* m_textView = nullptr;
};
