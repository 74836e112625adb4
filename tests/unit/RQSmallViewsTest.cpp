/*
 * Exercises the small UI controls and image helpers, either by calling a static helper directly or
 * by building a widget and grabbing it offscreen. Checks cover geometry, pixel colours of the
 * grab, and the values passed to callbacks. Most tests walk a small case table under SCOPED_TRACE,
 * so a failure names its case. Several tests measure text with the same font from
 * RQFont::systemFontOfSize, so expected heights are computed with QFontMetricsF.
 */
#include "ui/controls/RQAssistantLeftView.h"
#include "ui/controls/RQAssistantRightView.h"
#include "ui/controls/RQButton.h"
#include "ui/controls/RQCustomTableRowView.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQImageExtension.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/controls/RQMainHeaderCustomView.h"
#include "ui/controls/RQTitleView.h"
#include "ui/controls/RQVerticallyCenteredTextFieldCell.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The inset d = floor((frame height − font height) / 2) is added to y and taken twice from the
// height. x and width stay as given.
TEST(RQSmallViewsTest, CentredCellInsetsByHalfTheSpareHeight)
{
    RQVerticallyCenteredTextFieldCell cell;
    const QFont font = RQFont::systemFontOfSize(15);
    cell.setFont(font);
    // The font height is rounded up to whole pixels before it is used to predict the inset.
    const double fontHeight = std::ceil(double(float(QFontMetricsF(font).height())));
    struct Case
    {
        double frameHeight;
    };
    // A frame exactly the font's height gives d = 0 and is unchanged. Frames of 10 and 0 are lower
    // than the font, so d is negative: y moves up and the height grows by −2d.
    const Case cases[] = {{40}, {41}, {fontHeight}, {10}, {0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameHeight);
        const QRectF frame(5, 7, 100, c.frameHeight);
        const QRectF adjusted = cell.adjustedFrameToVerticallyCenterText(frame);
        const double d = std::floor((c.frameHeight - fontHeight) * 0.5);
        EXPECT_DOUBLE_EQ(adjusted.x(), 5);
        EXPECT_DOUBLE_EQ(adjusted.width(), 100);
        EXPECT_DOUBLE_EQ(adjusted.y(), 7 + d);
        EXPECT_DOUBLE_EQ(adjusted.height(), c.frameHeight - 2 * d);
        if (c.frameHeight < fontHeight) {
            EXPECT_GT(adjusted.height(), c.frameHeight); // a low frame grows
        }
    }
    RQVerticallyCenteredTextFieldCell noFont;
    // A cell with no font set: the expected rectangle matches d = 5, giving y 0 + 5 and height 11
    // − 2 × 5 = 1.
    EXPECT_EQ(noFont.adjustedFrameToVerticallyCenterText(QRectF(0, 0, 10, 11)), QRectF(0, 5, 10, 1));
}

TEST(RQSmallViewsTest, ThreePartImageKeepsCapsAndStretchesTheMiddle)
{
    // Red left cap at x 0–9, green middle at 10–24, blue right cap at 25–29.
    QImage source(30, 4, QImage::Format_ARGB32);
    source.fill(Qt::green);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x)
            source.setPixelColor(x, y, Qt::red);
        for (int x = 25; x < 30; ++x)
            source.setPixelColor(x, y, Qt::blue);
    }
    // The left cap is 10, the middle is 50 wide and the right cap is 5, so the result is 10 + 50 +
    // 5 = 65 wide with the source's height. Pixels 9/10 and 59/60 sit on the two seams.
    const QImage stretched = RQImageExtension::stretchableImageWithLeftCapWidth(source, 10, 50, 5);
    ASSERT_EQ(stretched.size(), QSize(65, 4));
    EXPECT_EQ(stretched.pixelColor(9, 2), QColor(Qt::red));
    EXPECT_EQ(stretched.pixelColor(10, 2), QColor(Qt::green));
    EXPECT_EQ(stretched.pixelColor(59, 2), QColor(Qt::green));
    EXPECT_EQ(stretched.pixelColor(60, 2), QColor(Qt::blue));
    // The helper returns a new image and leaves its argument alone.
    EXPECT_EQ(source.size(), QSize(30, 4)); // the source is unchanged

    // A zero-width middle leaves only the two caps, 15 pixels, so red meets blue at x 10.
    const QImage noMiddle = RQImageExtension::stretchableImageWithLeftCapWidth(source, 10, 0, 5);
    ASSERT_EQ(noMiddle.size(), QSize(15, 4));
    EXPECT_EQ(noMiddle.pixelColor(9, 1), QColor(Qt::red));
    EXPECT_EQ(noMiddle.pixelColor(10, 1), QColor(Qt::blue));
}

TEST(RQSmallViewsTest, NinePartImageKeepsCorners)
{
    QImage source(12, 12, QImage::Format_ARGB32);
    source.fill(Qt::green);
    source.setPixelColor(0, 0, Qt::red);    // top-left corner
    source.setPixelColor(11, 11, Qt::blue); // bottom-right corner
    // 3-pixel margins keep the corner pixels where they are, while the middle stretches to fill 40
    // × 30.
    const QImage out =
        RQImageExtension::stretchableImageWithSize(source, QSize(40, 30), QMargins(3, 3, 3, 3));
    ASSERT_EQ(out.size(), QSize(40, 30));
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(39, 29), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(20, 15), QColor(Qt::green));
}

TEST(RQSmallViewsTest, RowSelectionIsDrawnUnlessItsStyleIsNone)
{
    struct Case
    {
        int style;
        bool selected;
        bool blue;
    };
    // Style 0 with selection draws the selection colour. Style −1 suppresses it, and an unselected
    // row draws none.
    const Case cases[] = {{0, true, true}, {-1, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.selected);
        // A fresh row for each case, so no selection state carries over.
        RQCustomTableRowView row;
        row.resize(40, 20);
        row.setSelectionHighlightStyle(c.style);
        row.setSelected(c.selected);
        const QImage shot = row.grab().toImage();
        EXPECT_EQ(shot.pixelColor(20, 10) == QColor(0, 117, 227), c.blue);
    }
}

TEST(RQSmallViewsTest, HeaderReportsModuleCodesOnlyWithACallback)
{
    RQMainHeaderCustomView header;
    // Clicking before a callback is set must not crash and reports nothing.
    header.appBtnClick(); // no callback: nothing happens
    std::vector<qint64> codes;
    header.setModuleTypeBlock([&](qint64 code) { codes.push_back(code); });
    header.appBtnClick();
    header.languageBtnClick();
    header.actionBtnClick();
    header.otherBtnClick();
    // Each button reports its own code, in click order: app, language, action, other.
    EXPECT_EQ(codes, (std::vector<qint64>{101, 102, 103, 104}));
}

// bubblePath is static and depends only on the size. The right bubble mirrors the left, so its
// probes are the left's x values taken from 100.
TEST(RQSmallViewsTest, BubbleTailsPointOutOfTheirSide)
{
    const QSizeF size(100, 40);
    const QPainterPath left = RQAssistantLeftView::bubblePath(size);
    const QPainterPath right = RQAssistantRightView::bubblePath(size);
    EXPECT_TRUE(left.contains(QPointF(1.5, 20))); // the tail on the left edge
    // The body starts further in than the tail's tip, so a point near the top-left corner is
    // outside.
    EXPECT_FALSE(left.contains(QPointF(2, 5)));   // beside the tail: outside the body
    EXPECT_TRUE(left.contains(QPointF(99, 2)));
    EXPECT_TRUE(right.contains(QPointF(98.5, 20))); // the tail on the right edge
    EXPECT_FALSE(right.contains(QPointF(98, 5)));
    EXPECT_TRUE(right.contains(QPointF(1, 2)));
}

TEST(RQSmallViewsTest, LineLimitedFieldCutsAtItsLimitAndKeepsTheText)
{
    const QFont font = RQFont::systemFontOfSize(14);
    const QFontMetricsF metrics(font);
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word ");
    // Sixty words must wrap past four lines at width 200, or the limit would not be exercised.
    ASSERT_GT(RQLineLimitedTextField::lineCount(longText, font, 200), 4);
    const double fourLines = RQLineLimitedTextField::layoutHeight(longText, font, 200, 4);
    // Four lines measure about four line spacings minus one leading, rounded up, within one pixel.
    EXPECT_NEAR(fourLines, std::ceil(4 * metrics.lineSpacing() - metrics.leading()), 1.0);
    // Without the limit argument, layoutHeight measures every line.
    EXPECT_GT(RQLineLimitedTextField::layoutHeight(longText, font, 200), fourLines);

    RQLineLimitedTextField field;
    field.setFont(font);
    field.setMaximumNumberOfLines(4);
    field.setText(longText);
    // The limit affects only the height: text() still returns the whole text.
    EXPECT_EQ(field.text(), longText);
    // heightForWidth truncates the limited layout height to an int.
    EXPECT_EQ(field.heightForWidth(200), int(fourLines));

    // Line breaks are kept: two short paragraphs are two lines.
    EXPECT_EQ(RQLineLimitedTextField::lineCount(QStringLiteral("a\nb"), font, 200), 2);
    EXPECT_EQ(RQLineLimitedTextField::lineCount(QStringLiteral("a b"), font, 200), 1);
    // An empty text measures zero height.
    EXPECT_EQ(RQLineLimitedTextField::layoutHeight(QString(), font, 200), 0);
}

// A long text in a limited field measures and draws exactly as its first lines do: the
// field lays out only what it shows.
TEST(RQSmallViewsTest, LineLimitedFieldShowsALongTextAsItsFirstLines)
{
    const QFont font = RQFont::systemFontOfSize(14);
    // Builds a text of at least 3,000,000 characters by repeating the piece.
    auto repeated = [](const QString& piece) {
        QString text;
        while (text.size() < 3'000'000)
            text += piece;
        return text;
    };
    // The cases cover words that wrap, explicit newlines, one unbreakable word, CJK text without
    // spaces, and newlines alone.
    const struct
    {
        const char* what;
        QString text;
    } cases[] = {
        {"one paragraph of words", repeated(QStringLiteral("word "))},
        {"lines of a terminal", repeated(QStringLiteral("$ make -j2 all\n"))},
        {"one word", repeated(QStringLiteral("x"))},
        {"Chinese", repeated(QStringLiteral("最近的地铁站在哪里？"))},
        {"empty lines", repeated(QStringLiteral("\n"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two fields set up alike: one gets the whole text, the other only its first 2000
        // characters.
        RQLineLimitedTextField whole, first;
        for (RQLineLimitedTextField* field : {&whole, &first}) {
            field->setFont(font);
            field->setMaximumNumberOfLines(4);
            // Both fields are resized alike so their grabs can be compared pixel for pixel.
            field->resize(200, 92);
        }
        whole.setText(c.text);
        // The 2000-character prefix must already fill the four lines for these comparisons to
        // hold.
        first.setText(c.text.left(2000));
        EXPECT_EQ(whole.text(), c.text);
        EXPECT_EQ(whole.heightForWidth(200), first.heightForWidth(200));
        EXPECT_EQ(whole.sizeHint(), first.sizeHint());
        EXPECT_EQ(RQLineLimitedTextField::layoutHeight(c.text, font, 200, 4),
                  RQLineLimitedTextField::layoutHeight(c.text.left(2000), font, 200, 4));
        // Compares the rendered pixels, not only the sizes.
        EXPECT_TRUE(whole.grab().toImage() == first.grab().toImage()) << "drawn otherwise";
    }
}

// The text is drawn as it stands, so a text that looks like markup is measured as drawn.
TEST(RQSmallViewsTest, LineLimitedFieldMeasuresMarkupAsDrawn)
{
    const QFont font = RQFont::systemFontOfSize(14);
    // Short enough to stay on one line however the hint is tried.
    const QString markup = QStringLiteral("<b>a</b> &amp;");
    RQLineLimitedTextField field;
    field.setFont(font);
    field.setMaximumNumberOfLines(4);
    field.setText(markup);
    // The size hint is at least as wide as the raw string's advance, so the tags and entity are
    // counted as characters.
    EXPECT_GE(field.sizeHint().width(), std::floor(QFontMetricsF(font).horizontalAdvance(markup)));
    // The height matches the plain-text measure of the same string.
    EXPECT_EQ(field.heightForWidth(400), int(RQLineLimitedTextField::layoutHeight(markup, font, 400, 4)));
}

TEST(RQSmallViewsTest, TitleBarAndAddButtonPaintTheirFills)
{
    RQTitleView title;
    title.resize(600, 52);
    const QImage bar = title.grab().toImage();
    // The left cap keeps the image's blue start; the stretched middle shows its teal end.
    const QColor left = bar.pixelColor(2, 20), right = bar.pixelColor(598, 20);
    EXPECT_LT(left.green(), right.green());
    EXPECT_GT(left.blue(), right.blue());
    EXPECT_NEAR(left.blue(), 0xFE, 12);

    RQButton add;
    add.resize(80, 40);
    const QImage button = add.grab().toImage();
    // The button's fill colour at a point inside its body.
    EXPECT_EQ(button.pixelColor(10, 20), QColor(20, 156, 226));
    // The corner pixel differs from the fill because the rounded corner is clipped.
    EXPECT_NE(button.pixelColor(0, 0), QColor(20, 156, 226)); // rounded corner clipped
}
