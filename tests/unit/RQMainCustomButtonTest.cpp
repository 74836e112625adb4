// The state button: its looks and transitions, when its action is sent, and what each
// look applies.
#include "ui/controls/RQMainCustomButton.h"

#include "support/Wait.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pointer events fed straight to the button's handlers, without Qt events or geometry.
enum class Step { Enter, Leave, Press, Release };

// Labels each step in the SCOPED_TRACE output; "?" covers values outside the enum.
const char* name(Step step)
{
    switch (step) {
    case Step::Enter:
        return "enter";
    case Step::Leave:
        return "leave";
    case Step::Press:
        return "press";
    case Step::Release:
        return "release";
    }
    return "?";
}

// Calls the handler for the step directly, so the button's own state, not the pointer's position,
// decides each transition.
void run(RQMainCustomButton& button, Step step)
{
    switch (step) {
    case Step::Enter:
        button.mouseEntered();
        break;
    case Step::Leave:
        button.mouseExited();
        break;
    case Step::Press:
        button.mouseDownAt();
        break;
    case Step::Release:
        button.mouseUpAt();
        break;
    }
}

} // namespace

TEST(RQMainCustomButton, TransitionsOfTheLooks)
{
    // Each row holds the flags set first, the starting look and the steps. It then gives the look
    // and selection expected after them, and how many actionTriggered signals arrive once queued
    // events have run.
    struct Case
    {
        const char* what;
        bool canSelected;
        bool enabled;
        RQMainButtonState start;
        std::vector<Step> steps;
        RQMainButtonState look;
        bool selected;
        int actions;
    };
    using S = Step;
    // The rows show the rules. A selected button ignores enter, leave and press, but a release
    // after pressing inside deselects it. Leaving before the release cancels the click. A button
    // that cannot be selected still sends the action but returns to normal. A disabled one shows
    // hover and nothing else.
    const Case cases[] = {
        {"enter a normal button",
         true,
         true,
         RQMainButtonStateNormal,
         {S::Enter},
         RQMainButtonStateHover,
         false,
         0},
        {"enter and leave",
         true,
         true,
         RQMainButtonStateNormal,
         {S::Enter, S::Leave},
         RQMainButtonStateNormal,
         false,
         0},
        {"press inside",
         true,
         true,
         RQMainButtonStateNormal,
         {S::Enter, S::Press},
         RQMainButtonStateHighlight,
         false,
         0},
        {"click selects",
         true,
         true,
         RQMainButtonStateNormal,
         {S::Enter, S::Press, S::Release},
         RQMainButtonStateSelected,
         true,
         1},
        {"drag out before the release",
         true,
         true,
         RQMainButtonStateNormal,
         {S::Enter, S::Press, S::Leave, S::Release},
         RQMainButtonStateNormal,
         false,
         0},
        {"a selected button ignores the pointer and the press",
         true,
         true,
         RQMainButtonStateSelected,
         {S::Enter, S::Leave, S::Enter, S::Press},
         RQMainButtonStateSelected,
         true,
         0},
        {"click on a selected button deselects it",
         true,
         true,
         RQMainButtonStateSelected,
         {S::Enter, S::Press, S::Release},
         RQMainButtonStateNormal,
         false,
         1},
        {"a selected button released outside stays selected",
         true,
         true,
         RQMainButtonStateSelected,
         {S::Enter, S::Press, S::Leave, S::Release},
         RQMainButtonStateSelected,
         true,
         0},
        {"cannot select: click",
         false,
         true,
         RQMainButtonStateNormal,
         {S::Enter, S::Press, S::Release},
         RQMainButtonStateNormal,
         false,
         1},
        {"cannot select: released outside",
         false,
         true,
         RQMainButtonStateNormal,
         {S::Enter, S::Press, S::Leave, S::Release},
         RQMainButtonStateNormal,
         false,
         0},
        {"disabled: hover only",
         true,
         false,
         RQMainButtonStateNormal,
         {S::Enter, S::Press, S::Release},
         RQMainButtonStateHover,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RQMainCustomButton button;
        button.setCanSelected(c.canSelected);
        button.setEnabled(c.enabled);
        button.setButtonState(c.start);
        QSignalSpy actions(&button, &RQMainCustomButton::actionTriggered);
        for (Step step : c.steps) {
            SCOPED_TRACE(name(step));
            run(button, step);
            // Never inside the event that caused it.
            EXPECT_EQ(actions.count(), 0);
        }
        EXPECT_EQ(button.buttonState(), c.look);
        EXPECT_EQ(button.selected(), c.selected);
        // The action is queued behind the release: once the queue has run, it was sent or never will be.
        ASSERT_TRUE(waitForQueued());
        ASSERT_EQ(actions.count(), c.actions);
        if (c.actions) {
            // The signal's first argument is the button that sent it.
            EXPECT_EQ(actions.first().first().value<RQMainCustomButton*>(), &button);
        }
    }
}

TEST(RQMainCustomButton, RealPressesTrackThePointerWhileHeld)
{
    QWidget host;
    host.resize(300, 100);
    // The host owns the button and deletes it. The geometry gives the button a 100-wide area from
    // x 10 to 110 of the host.
    auto* button = new RQMainCustomButton(&host);
    button->setGeometry(10, 10, 100, 40);
    host.show();
    QSignalSpy actions(button, &RQMainCustomButton::actionTriggered);

    // Pressed, dragged out while held (Qt sends no leave during the grab), released outside.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(button->buttonState(), RQMainButtonStateHighlight);
    // Point 200,20 lies outside the button's 100 width, so the move alone must drop the look back
    // to normal, since with the button grabbing the mouse no leave event comes to do it.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 20), button->mapToGlobal(QPointF(200, 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(button->buttonState(), RQMainButtonStateNormal);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 20));
    // Released outside after the drag, so there is no action and no selection.
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(actions.count(), 0);
    EXPECT_FALSE(button->selected());

    // A click inside selects it and sends the action afterwards.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(button->buttonState(), RQMainButtonStateSelected);
    EXPECT_EQ(actions.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return actions.count() == 1; }));

    // Space presses it as a click does: the selection toggles, the action follows.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_FALSE(button->selected());
    EXPECT_EQ(actions.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return actions.count() == 2; }));
}

TEST(RQMainCustomButton, EachLookAppliesItsValues)
{
    // The different sizes keep the two images unequal whatever the normal image holds, so each
    // image check tells the looks apart.
    const QImage normal(8, 8, QImage::Format_ARGB32);
    QImage selected(9, 9, QImage::Format_ARGB32);
    selected.fill(Qt::blue);

    RQMainCustomButton button;
    button.setTitle(QStringLiteral("Tab"));
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::black)); // from a layout file
    button.setNormalImage(normal);
    button.setSelectedImage(selected);
    button.setSelectedColor(QColor(0x2A, 0x99, 0xFF));
    button.setHoverColor(QColor(0x99, 0x99, 0x99));
    button.setBackgroundColor(RQMainButtonStateSelected, Qt::white);
    button.setCornerRadius(RQMainButtonStateSelected, 6);
    button.setBorderColor(RQMainButtonStateSelected, Qt::red);
    // Border widths start at 1 for normal and 2 for selected without any setter for them having
    // been called.
    EXPECT_EQ(button.borderWidth(RQMainButtonStateNormal), 1);
    EXPECT_EQ(button.borderWidth(RQMainButtonStateSelected), 2);

    // Per-look values wait for the next look.
    EXPECT_TRUE(button.currentImage().isNull());
    button.setButtonState(RQMainButtonStateSelected);
    EXPECT_EQ(button.currentImage(), selected);
    EXPECT_EQ(button.currentTitleColor(), QColor(0x2A, 0x99, 0xFF));
    EXPECT_EQ(button.currentBackgroundColor(), QColor(Qt::white));
    // Without a border the radii, widths and border colours have no effect.
    EXPECT_EQ(button.currentCornerRadius(), 0);
    EXPECT_EQ(button.currentBorderWidth(), 0);
    // Turning the border on applies the selected look's radius, width and colour at once, without
    // a change of state.
    button.setHasBorder(true);
    EXPECT_EQ(button.currentCornerRadius(), 6);
    EXPECT_EQ(button.currentBorderWidth(), 2);
    EXPECT_EQ(button.currentBorderColor(), QColor(Qt::red));

    // A look without its own image keeps the last one shown.
    button.setButtonState(RQMainButtonStateHover);
    EXPECT_EQ(button.currentImage(), selected);
    // Normal has its own image, so it replaces the one carried over.
    button.setButtonState(RQMainButtonStateNormal);
    EXPECT_EQ(button.currentImage(), normal);

    // A new title takes the normal colour whatever look is shown.
    button.setButtonState(RQMainButtonStateSelected);
    // setTitle resets the title colour to the normal one even while the selected look is shown.
    button.setTitle(QStringLiteral("Other"));
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::black));
    // The same look again applies nothing.
    button.setButtonState(RQMainButtonStateSelected);
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::black));

    // A direct setSelected changes the flag, not the look.
    button.setSelected(false);
    EXPECT_EQ(button.buttonState(), RQMainButtonStateSelected);
}

TEST(RQMainCustomButton, ButtonsMadeInCodeStartWithClearTitles)
{
    // Built from a rectangle with no parent, the button has no title colour set, so its title
    // colour stays fully transparent until setNormalColor is called.
    RQMainCustomButton button(QRect(0, 0, 80, 30), nullptr);
    button.setTitle(QStringLiteral("x"));
    EXPECT_EQ(button.currentTitleColor().alpha(), 0);
    button.setNormalColor(Qt::darkGray);
    button.setTitle(QStringLiteral("y"));
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::darkGray));
}
