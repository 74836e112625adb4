/*
 * Checks a push button widget that calls a named slot on a target object and draws its look from
 * values that fall back one by one. Most tests build a Fixture: a 200 by 100 parent holding the
 * button at (10, 10) with size 100 by 30, wired to call a Receiver's copyBtnClick slot. Mouse
 * events go through QTest in the button's own coordinates, and the pressed look is read back with
 * mouseDown(). Later tests check repaint counting, title placement, the static corner path and
 * background drawing, and a last test covers RQWorldTranslationButton, which fires on the press
 * instead of the release.
 */
#include "ui/controls/RQVexoCustomButton.h"

#include "ui/controls/RQFont.h"
#include "ui/controls/RQWorldTranslationButton.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Counts calls of copyBtnClick and keeps the last sender. The button reaches the slot by the name
// given to setAction, so the slot's name and its single QObject* parameter must match that string.
// Q_OBJECT, together with the moc include at the end of the file, makes the slot callable by name.
class Receiver : public QObject
{
    Q_OBJECT
public:
    int clicks = 0;
    QObject* lastSender = nullptr;

public Q_SLOTS:
    void copyBtnClick(QObject* sender)
    {
        ++clicks;
        lastSender = sender;
    }
};

struct Fixture
{
    QWidget parent;
    // Owned by parent, which is declared first and so is built first; the button is deleted along
    // with parent.
    RQVexoCustomButton* button = new RQVexoCustomButton(&parent);
    Receiver receiver;

    Fixture()
    {
        parent.resize(200, 100);
        // The button is 100 wide and 30 high, so local x runs from 0 to 99 and y from 0 to 29;
        // every test point is in these local coordinates.
        button->setGeometry(10, 10, 100, 30);
        button->setTarget(&receiver);
        button->setAction("copyBtnClick");
    }
};

// The middle of the button. kOutside lies 50 units past the button's right edge but still inside
// the parent.
const QPoint kInside(50, 15);
const QPoint kOutside(150, 15);

} // namespace

TEST(RQVexoCustomButtonTest, PressAndReleaseCases)
{
    struct Case
    {
        const char* what;
        QPoint press;
        QPoint release;
        bool pressedLook; // between press and release
        int clicks;
    };
    // The last case presses at x = 100, one past the last column of a 100-wide button, so it
    // counts as outside: there is no pressed look and no click.
    const Case cases[] = {
        {"inside, inside", kInside, kInside, true, 1},
        {"inside, dragged out and released outside", kInside, kOutside, true, 0},
        {"outside, released inside", kOutside, kInside, false, 0},
        {"on the far edge (outside the bounds)", QPoint(100, 15), QPoint(100, 15), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        QTest::mousePress(f.button, Qt::LeftButton, {}, c.press);
        EXPECT_EQ(f.button->mouseDown(), c.pressedLook);
        // A move is sent only when the points differ, so the inside-inside case gets no move event
        // at all.
        if (c.release != c.press)
            QTest::mouseMove(f.button, c.release);
        EXPECT_EQ(f.button->mouseDown(), c.pressedLook); // moving while pressed changes nothing
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, c.release);
        // Release always clears the pressed look, wherever it happens and wherever the press was.
        EXPECT_FALSE(f.button->mouseDown());
        EXPECT_EQ(f.receiver.clicks, c.clicks);
        if (c.clicks) {
            // The slot receives the button itself as its argument.
            EXPECT_EQ(f.receiver.lastSender, f.button);
        }
    }
}

TEST(RQVexoCustomButtonTest, ActionNeedsALiveTargetThatHasIt)
{
    {
        Fixture f;
        // When the target has no slot of that name, a click does nothing, and the pressed look
        // still ends with the release.
        f.button->setAction("noSuchAction");
        QTest::mouseClick(f.button, Qt::LeftButton, {}, kInside);
        EXPECT_EQ(f.receiver.clicks, 0);
        EXPECT_FALSE(f.button->mouseDown());
    }
    {
        Fixture f;
        auto gone = std::make_unique<Receiver>();
        f.button->setTarget(gone.get());
        // Destroying the target clears the button's pointer to it, so target() reports null and a
        // later click reaches nobody.
        gone.reset();
        EXPECT_EQ(f.button->target(), nullptr);
        QTest::mouseClick(f.button, Qt::LeftButton, {}, kInside); // must not crash
        EXPECT_EQ(f.receiver.clicks, 0);
    }
}

TEST(RQVexoCustomButtonTest, LookFallsBackValueByValue)
{
    Fixture f;
    // With nothing set, the title, font and title colour fall back to built-in defaults: this
    // title, the system font of size 17, and black.
    EXPECT_EQ(f.button->shownTitle(), QStringLiteral("按钮"));
    EXPECT_EQ(f.button->shownFont().pixelSize(), RQFont::systemFontOfSize(17).pixelSize());
    EXPECT_EQ(f.button->shownTitleColor(), QColor(Qt::black));

    f.button->setDefaultTitle(QStringLiteral("Copy"));
    f.button->setSelectedTitleColor(Qt::red);
    // Each value falls back on its own. Pressed with a selected colour but no selected title, the
    // button shows the default title in the selected colour; releasing brings back the default
    // colour.
    f.button->setMouseDown(true);
    EXPECT_EQ(f.button->shownTitle(), QStringLiteral("Copy")); // no selected title: the default one
    EXPECT_EQ(f.button->shownTitleColor(), QColor(Qt::red));
    f.button->setMouseDown(false);
    EXPECT_EQ(f.button->shownTitleColor(), QColor(Qt::black));
}

TEST(RQVexoCustomButtonTest, SettersRepaintOnlyOnChange)
{
    Fixture f;
    // Counting starts from the current value, because building the fixture may already have asked
    // for repaints.
    const int start = f.button->repaintRequests();
    f.button->setDefaultTitle(QString()); // an unset title always counts as a change
    EXPECT_EQ(f.button->repaintRequests(), start + 1);
    f.button->setDefaultTitle(QString());
    f.button->setRadius(0);
    f.button->setRectCorners(0);
    f.button->setMouseDown(false);
    EXPECT_EQ(f.button->repaintRequests(), start + 1);
    // NaN never equals itself, so each NaN radius counts as a change: the two calls raise the
    // count from start + 1 to start + 3.
    f.button->setRadius(std::nan(""));
    f.button->setRadius(std::nan(""));
    EXPECT_EQ(f.button->repaintRequests(), start + 3);
}

TEST(RQVexoCustomButtonTest, TitleIsPlacedByAlignment)
{
    Fixture f;
    f.button->setDefaultTitle(QStringLiteral("Copy"));
    struct Case
    {
        int alignment;
        const char* where;
    };
    // Alignment 0 is left and 1 is centre; any other value, even -7, is right.
    const Case cases[] = {{0, "left"}, {1, "centre"}, {2, "right"}, {-7, "right"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        f.button->setTextAlignment(c.alignment);
        const QRectF r = f.button->titleRect();
        // Vertically the title is always centred on y = 15, half of the button's 30 height.
        EXPECT_NEAR(r.center().y(), 15.0, 0.01);
        if (QByteArray(c.where) == "left")
            EXPECT_DOUBLE_EQ(r.left(), 0.0);
        else if (QByteArray(c.where) == "centre")
            EXPECT_NEAR(r.center().x(), 50.0, 0.01);
        else
            EXPECT_NEAR(r.right(), 100.0, 0.01);
    }
}

TEST(RQVexoCustomButtonTest, LongTitleWrapsWithinTheWidthAndMayExceedTheHeight)
{
    Fixture f;
    f.button->setDefaultTitle(QStringLiteral("a title of many words that cannot fit on one line"));
    // Wrapping keeps the width within the button's 100, but the height may grow past 30. Because
    // the rect stays centred on y = 15, it then reaches above 0 and below 30.
    const QRectF r = f.button->titleRect();
    EXPECT_LE(r.width(), 100.0);
    EXPECT_GT(r.height(), 30.0);
    EXPECT_NEAR(r.center().y(), 15.0, 0.01);
}

TEST(RQVexoCustomButtonTest, CornersAreRoundedBitByBit)
{
    struct Case
    {
        int corners;
        bool topLeft, topRight, bottomLeft, bottomRight; // rounded?
    };
    // corners is a bit set: 1 is top left, 2 top right, 4 bottom left and 8 bottom right. So 5
    // rounds the two left corners, 10 the two right ones, -1 has every bit set, and the 16 in 1 |
    // 16 changes nothing.
    const Case cases[] = {
        {0, false, false, false, false}, {-1, true, true, true, true},        {5, true, false, true, false},
        {10, false, true, false, true},  {1 | 16, true, false, false, false},
    };
    const QRectF area(0, 0, 40, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        // backgroundPath is static and needs no widget. With radius 6, the top-left arc is centred
        // at (6, 6), about 7.8 units from (0.5, 0.5), which puts that point outside the path.
        const QPainterPath path = RQVexoCustomButton::backgroundPath(area, c.corners, 6);
        // A point one unit in from a corner lies outside a corner rounded with radius 6.
        EXPECT_EQ(!path.contains(QPointF(0.5, 0.5)), c.topLeft);
        EXPECT_EQ(!path.contains(QPointF(39.5, 0.5)), c.topRight);
        EXPECT_EQ(!path.contains(QPointF(0.5, 19.5)), c.bottomLeft);
        EXPECT_EQ(!path.contains(QPointF(39.5, 19.5)), c.bottomRight);
        EXPECT_TRUE(path.contains(QPointF(20, 10)));
    }
}

TEST(RQVexoCustomButtonTest, BackgroundImageWinsOverColour)
{
    Fixture f;
    f.button->setDefaultTitle(QStringLiteral(" "));
    f.button->setDefaultBackgroundColor(Qt::red);
    QImage tile(4, 4, QImage::Format_ARGB32);
    tile.fill(Qt::blue);
    f.button->setDefaultBackgroundImage(tile);
    const QImage shot = f.button->grab().toImage();
    // The sampled pixel shows the image's blue, not the red background colour that was also set.
    EXPECT_EQ(shot.pixelColor(3, 3).rgb(), QColor(Qt::blue).rgb());
}

TEST(RQVexoCustomButtonTest, WordTranslationTwinFiresOnThePress)
{
    QWidget parent;
    // Unlike the button above, the twin fires its action on the press. A release anywhere, even
    // outside, adds no second call, and a press outside its 100-wide bounds neither fires nor
    // shows the pressed look.
    auto* button = new RQWorldTranslationButton(&parent);
    button->setGeometry(0, 0, 100, 30);
    Receiver receiver;
    button->setTarget(&receiver);
    button->setAction("copyBtnClick");
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(receiver.clicks, 1); // on the press
    EXPECT_TRUE(button->mouseDown());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 15)); // released outside
    EXPECT_EQ(receiver.clicks, 1);
    EXPECT_FALSE(button->mouseDown());
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(150, 15)); // a press outside: nothing
    EXPECT_EQ(receiver.clicks, 1);
    EXPECT_FALSE(button->mouseDown());
}

#include "RQVexoCustomButtonTest.moc"
