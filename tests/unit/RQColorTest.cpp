/*
 * Checks that RQColor builds a QColor from packed integers and from hex text. colorWithRGB reads
 * the low three bytes and takes alpha from an argument, colorWithRGBA reads alpha from the top
 * byte, and colorWithHexString gives the colour or fully transparent black. Each case is compared
 * one component at a time against expected fractions.
 */
#include "ui/controls/RQColor.h"

#include <gtest/gtest.h>

namespace {

struct Rgba
{
    float r, g, b, a;
};

// Compares all four components as fractions in 0..1. SCOPED_TRACE tags any failure with the case
// name, because each test below checks many cases in one loop.
void expectColor(const QColor& color, const Rgba& want, const char* what)
{
    SCOPED_TRACE(what);
    // QColor keeps 16 bits a component.
    EXPECT_NEAR(color.redF(), want.r, 1e-4);
    EXPECT_NEAR(color.greenF(), want.g, 1e-4);
    EXPECT_NEAR(color.blueF(), want.b, 1e-4);
    EXPECT_NEAR(color.alphaF(), want.a, 1e-4);
}

// Turns a byte 0..255 into the fraction QColor reports, e.g. byte(251) ≈ 0.9843. The division is
// done in double and only then narrowed to float.
float byte(int value)
{
    return float(double(value) / 255.0);
}

} // namespace

// 0xFB9761 splits into 0xFB=251, 0x97=151 and 0x61=97. colorWithRGB drops the bits above the low
// 24, so 0xABFFFFFF is opaque white. colorWithRGBA reads 0x80=128 as alpha ≈ 0.502.
TEST(RQColorTest, PackedConstructorsReadTheirBytes)
{
    struct Case
    {
        const char* what;
        QColor color;
        Rgba want;
    };
    const Case cases[] = {
        {"orange", RQColor::colorWithRGB(0xFB9761), {byte(251), byte(151), byte(97), 1.0f}},
        {"top byte ignored", RQColor::colorWithRGB(0xABFFFFFF), {1.0f, 1.0f, 1.0f, 1.0f}},
        {"black", RQColor::colorWithRGB(0x000000), {0.0f, 0.0f, 0.0f, 1.0f}},
        {"with alpha", RQColor::colorWithRGB(0x52A6FE, 0.25), {byte(0x52), byte(0xA6), byte(0xFE), 0.25f}},
        {"alpha in the top byte", RQColor::colorWithRGBA(0x80FF0000), {1.0f, 0.0f, 0.0f, byte(128)}},
        {"opaque top byte", RQColor::colorWithRGBA(0xFF56C1C1), {byte(0x56), byte(0xC1), byte(0xC1), 1.0f}},
    };
    for (const Case& c : cases)
        expectColor(c.color, c.want, c.what);
}

// Prefixes are stripped before exactly six digits are read as three pairs. In "#F Z761" the pair
// "F " reads 15, "Z7" reads 0 and "61" reads 0x61.
TEST(RQColorTest, HexTextsGiveTheColourOrClear)
{
    const Rgba orange{byte(251), byte(151), byte(97), 1.0f};
    const Rgba clear{0.0f, 0.0f, 0.0f, 0.0f};
    struct Case
    {
        const char* text;
        Rgba want;
    };
    const Case cases[] = {
        {"#fb9761", orange},
        {"FB9761", orange},
        {"  0xfb9761 \n", orange},
        {"0X#FB9761", orange},                           // both prefixes, in that order
        {"#fff", clear},                                 // too short
        {"FB97610", clear},                              // 7 digits without a prefix
        {"#FB976", clear},                               // 5 after the prefix
        {"", clear},                                     // empty
        {"#FB97612", clear},                             // 7 after the prefix
        {"#ZZ9761", {0.0f, byte(151), byte(97), 1.0f}},  // a pair without a hex digit reads 0
        {"#F Z761", {byte(15), 0.0f, byte(0x61), 1.0f}}, // a pair reads up to its first non-hex character
    };
    for (const Case& c : cases)
        expectColor(RQColor::colorWithHexString(QString::fromUtf8(c.text)), c.want, c.text);
}

TEST(RQColorTest, HexTextTakesTheGivenAlpha)
{
    const QColor color = RQColor::colorWithHexString(QStringLiteral("#52A6FE"), 0.5);
    // Comparing rgb() checks only red, green and blue, so the given alpha is the only difference
    // from the plain RGB colour.
    EXPECT_EQ(color.rgb(), RQColor::colorWithRGB(0x52A6FE).rgb());
    EXPECT_NEAR(color.alphaF(), 0.5f, 1e-4);
}
