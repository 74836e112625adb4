/*
 * Tests RQCustomButton in two ways. First come its static layout functions, which place the image
 * and title from a position, a hug flag, the button and content sizes, and the spacing. Then come
 * live buttons under a parent widget, whose layers, colour animations and press handling are
 * driven with QTest mouse events. The live tests read results back through the button's accessors
 * rather than from painted pixels.
 */
#include "ui/controls/RQCustomButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QSizeF kButton(100, 40);
const QSizeF kImage(16, 10);
const QSizeF kTitle(30, 12);
const double kSpacing = 4;

// An opaque 16x10 image, the same size as kImage.
QImage squareImage()
{
    QImage image(16, 10, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

TEST(RQCustomButtonTest, ImageAndTitleOriginsFollowTheLayoutTable)
{
    // Going by the table, positions 0..8 are none, image only, left, right, below, above, overlap,
    // leading and trailing. 9 is unknown and puts both items at 0,0.
    struct Case
    {
        int position;
        bool hug;
        QPointF image;
        QPointF title;
    };
    // W 100, H 40, image 16x10, title 30x12, spacing 4 (y grows downwards).
    const Case cases[] = {
        {0, false, {0, 0}, {35, 14}},   // no image: image at 0 (unused), title centred
        {1, false, {42, 15}, {0, 0}},   // image only
        {6, false, {42, 15}, {35, 14}}, // overlaps
        {2, false, {4, 15}, {66, 14}},  // left
        {2, true, {23, 15}, {47, 14}},  // left, hugging: gap 2 s
        {7, true, {23, 15}, {47, 14}},  // leading = left
        {3, false, {80, 15}, {4, 14}},  // right
        {3, true, {61, 15}, {23, 14}},  // right, hugging
        {8, false, {80, 15}, {4, 14}},  // trailing = right
        {4, false, {42, 26}, {35, 4}},  // below
        {4, true, {42, 25}, {35, 5}},   // below, hugging
        {5, false, {42, 4}, {35, 24}},  // above
        {5, true, {42, 5}, {35, 23}},   // above, hugging
        {9, false, {0, 0}, {0, 0}},     // unknown position
    };
    // Without hugging, a side item sits s from its edge: left puts the image at x 4 and the title
    // at 100-30-4=66. Hugging centres the group instead. It is 16+2·4+30=54 wide, so it starts at
    // (100-54)/2=23 and puts the title at 23+16+8=47. Below with hugging stacks 12+8+10=30 high
    // from (40-30)/2=5, which puts the image at 5+12+8=25.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " hug " << c.hug);
        EXPECT_EQ(RQCustomButton::imageOrigin(c.position, c.hug, kButton, kImage, kTitle, kSpacing), c.image);
        EXPECT_EQ(RQCustomButton::titleOrigin(c.position, c.hug, kButton, kImage, kTitle, kSpacing), c.title);
    }
    // Hugging on the left leaves 2 s between the image's right edge and the title.
    const QPointF image = RQCustomButton::imageOrigin(2, true, kButton, kImage, kTitle, kSpacing);
    const QPointF title = RQCustomButton::titleOrigin(2, true, kButton, kImage, kTitle, kSpacing);
    EXPECT_DOUBLE_EQ(title.x() - (image.x() + kImage.width()), 2 * kSpacing);
}

TEST(RQCustomButtonTest, LayersShowByImagePosition)
{
    QWidget parent;
    parent.resize(200, 60);
    auto* button = new RQCustomButton(&parent);
    button->resize(100, 40);
    parent.show(); // frame changes reach a shown button at once
    button->setTitle(QStringLiteral("Title"));
    button->setImage(squareImage());
    struct Case
    {
        int position;
        bool image;
        bool title;
    };
    // Position 0 shows only the title and position 1 only the image, even though both were set.
    const Case cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {5, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        button->setImagePosition(c.position);
        EXPECT_EQ(button->imageLayer().attached, c.image);
        EXPECT_EQ(button->titleLayer().attached, c.title);
    }
    button->setImagePosition(2);
    // Taken at position 2 (left), where the title's x depends on the button width.
    const QRectF imageBefore = button->imageLayer().maskFrame;
    const QRectF titleBefore = button->titleLayer().frame;
    button->resize(160, 40); // the title is placed again, the image is not
    EXPECT_EQ(button->imageLayer().maskFrame, imageBefore);
    EXPECT_NE(button->titleLayer().frame, titleBefore);
    EXPECT_NEAR(button->titleLayer().frame.right(), 160.0, 1.0); // at W - tw - s, s = 0
}

TEST(RQCustomButtonTest, ColoursAnimateOnlyWhenTheyChange)
{
    QWidget parent;
    auto* button = new RQCustomButton(&parent);
    EXPECT_EQ(button->layerColor(RQCustomButton::BackgroundColor), QColor(Qt::red)); // until set
    const QColor orange(0xFB, 0x97, 0x61);
    // A short duration keeps the animation from outliving the test. isAnimating is checked right
    // after the set, while the animation still runs.
    button->setOffAnimateDuration(10);
    button->setBackgroundNormalColor(orange);
    EXPECT_EQ(button->layerColor(RQCustomButton::BackgroundColor), orange);
    EXPECT_TRUE(button->isAnimating(RQCustomButton::BackgroundColor));
    const int started = button->animationsStarted();
    button->setBackgroundNormalColor(orange); // the colour shown: no animation
    // animationsStarted counts starts, so an unchanged count proves the repeated set was skipped
    // rather than restarted.
    EXPECT_EQ(button->animationsStarted(), started);
    // The set-up's red stays for a button whose background is never set.
    RQCustomButton plain(nullptr);
    plain.setTitleNormalColor(Qt::white);
    EXPECT_EQ(plain.layerColor(RQCustomButton::BackgroundColor), QColor(Qt::red));
}

TEST(RQCustomButtonTest, PressAndReleaseByKind)
{
    struct Case
    {
        const char* what;
        bool momentary;
        bool tracking;
        bool leaveWhilePressed;
        int stateWhilePressed;
        int stateAfter;
        int actions;
        bool reportedState; // the state the action reports
    };
    // A toggling button keeps state 1 after release and reports true; a momentary one returns to 0
    // and reports false. After awakeFromNib the button tracks the pointer, so releasing outside
    // cancels both the state change and the click. Without awakeFromNib, releasing outside still
    // clicks.
    const Case cases[] = {
        {"toggling", false, true, false, 1, 1, 1, true},
        {"momentary", true, true, false, 1, 0, 1, false},
        {"toggling, left while pressed", false, true, true, 1, 0, 0, false},
        {"momentary, left while pressed", true, true, true, 1, 0, 0, false},
        {"made in code, left while pressed", false, false, true, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        parent.resize(300, 100);
        auto* button = new RQCustomButton(&parent);
        button->setGeometry(10, 10, 100, 40);
        button->setBackgroundNormalColor(Qt::white);
        button->setBackgroundHighlightColor(Qt::blue);
        button->setMomentary(c.momentary);
        if (c.tracking)
            button->awakeFromNib();
        QSignalSpy clicks(button, &RQCustomButton::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
        EXPECT_EQ(button->state(), c.stateWhilePressed);
        // While pressed, the background shows the highlight colour, whatever the kind.
        EXPECT_EQ(button->layerColor(RQCustomButton::BackgroundColor), QColor(Qt::blue));
        const QPoint release = c.leaveWhilePressed ? QPoint(250, 20) : QPoint(50, 20);
        if (c.leaveWhilePressed)
            QTest::mouseMove(button, release);
        QTest::mouseRelease(button, Qt::LeftButton, {}, release);
        EXPECT_EQ(button->state(), c.stateAfter);
        ASSERT_EQ(clicks.size(), c.actions);
        if (c.actions) {
            EXPECT_EQ(clicks.first().first().toBool(), c.reportedState);
        }
        // The press flag is cleared on every release path, including a cancelled one.
        EXPECT_FALSE(button->mouseDown());
    }
}

TEST(RQCustomButtonTest, DisabledAtCreationIsHalfOpaqueAndTakesNoClicks)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* button = new RQCustomButton(&parent);
    button->setEnabled(false);
    button->setGeometry(10, 10, 100, 40);
    button->awakeFromNib(); // loaded disabled
    // awakeFromNib on a disabled button halves its opacity. Clicks are then ignored and the state
    // stays 0.
    EXPECT_DOUBLE_EQ(button->opacity(), 0.5);
    QSignalSpy clicks(button, &RQCustomButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(button->state(), 0);

    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_DOUBLE_EQ(button->opacity(), 0.5); // the opacity is set at creation only
}
