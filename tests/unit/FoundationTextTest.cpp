/*
 * Checks FoundationText's conversions, which follow NSString rules: parsing a leading number into
 * an integer or a double with clamping, boolValue, flags read from QVariant, containsString,
 * describe, and format with positional %n$@ placeholders.
 */
#include "platform/foundation/FoundationText.h"

#include <gtest/gtest.h>

#include <limits>

// Optional leading whitespace and sign, then digits up to the first other character. The integer
// stops at the decimal point ("3.75x" gives 3, "-0.5e2z" gives 0), while the double reads the
// exponent (-50). Out-of-range values clamp to the qint64 limits.
TEST(FoundationText, LeadingNumbers)
{
    struct Case
    {
        const char* text;
        qint64 integer;
        double real;
    } cases[] = {
        {"18abc", 18, 18.0},
        {"zh_cn", 0, 0.0},
        {"  -3", -3, -3.0},
        {"+42", 42, 42.0},
        {"", 0, 0.0},
        {"3.75x", 3, 3.75},
        {"-0.5e2z", 0, -50.0},
        {"8000", 8000, 8000.0},
        {"9223372036854775808", std::numeric_limits<qint64>::max(), 9223372036854775808.0},
        {"-9223372036854775809", std::numeric_limits<qint64>::min(), -9223372036854775809.0},
        {".5", 0, 0.5},
        {"abc1", 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoundationText::integerValue(QString::fromUtf8(c.text)), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(FoundationText::doubleValue(QString::fromUtf8(c.text)), c.real) << c.text;
    }
    // intValue clamps to the int range instead of wrapping: 99999999999 gives INT_MAX.
    EXPECT_EQ(FoundationText::intValue(QStringLiteral("99999999999")), std::numeric_limits<int>::max());
    EXPECT_EQ(FoundationText::intValue(QStringLiteral("-99999999999")), std::numeric_limits<int>::min());
}

// True for a leading Y, y, T or t, or for a nonzero digit after optional whitespace, sign and
// zeros ("007", " +9"). "000", "-0" and "x1" are false.
TEST(FoundationText, BoolValueFollowsNSString)
{
    struct Case
    {
        const char* text;
        bool value;
    } cases[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"T", true},   {"1", true},
        {"007", true}, {" +9", true}, {"NO", false},  {"no", false}, {"false", false},
        {"0", false},  {"", false},   {"000", false}, {"-0", false}, {"x1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoundationText::boolValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(FoundationText, FlagsContainsAndDescribe)
{
    // Strings follow boolValue, a bool is taken as is, a null variant is false and a nonzero int
    // is true.
    EXPECT_FALSE(FoundationText::flagValue(QVariant(QStringLiteral("NO"))));
    EXPECT_TRUE(FoundationText::flagValue(QVariant(QStringLiteral("YES"))));
    EXPECT_TRUE(FoundationText::flagValue(QVariant(true)));
    EXPECT_FALSE(FoundationText::flagValue(QVariant()));
    EXPECT_TRUE(FoundationText::flagValue(QVariant(2)));

    // A null substring is never contained.
    EXPECT_FALSE(FoundationText::containsString(QStringLiteral("abc"), QString()));
    EXPECT_TRUE(FoundationText::containsString(QStringLiteral("zh-Hans-CN"), QStringLiteral("zh-Hans")));

    // A null variant is described as "(null)".
    EXPECT_EQ(FoundationText::describe(QVariant()), QStringLiteral("(null)"));
    EXPECT_EQ(FoundationText::describe(QStringLiteral("x")), QStringLiteral("x"));
}

// Positional %n$@ and sequential %@ are replaced in a single pass, so inserted text containing a
// placeholder stays literal. %% gives %, an index with no text gives an empty string, and %d or a
// trailing % are kept as written.
TEST(FoundationText, FormatPutsInEachTextOnceInOnePass)
{
    const struct
    {
        const char* format;
        QStringList texts;
        const char* out;
    } cases[] = {
        {"Add %1$@ to %2$@.",
         {"[kx] app_key", "/home/u/services.conf"},
         "Add [kx] app_key to /home/u/services.conf."},
        // The texts in another order, as another language puts them.
        {"%2$@ に %1$@ を追加", {"a", "b"}, "b に a を追加"},
        {"%@ and %@", {"x", "y"}, "x and y"},
        // A text that holds a placeholder is put in as it stands.
        {"%1$@ line %2$@", {"/tmp/%2$@/%@", "7"}, "/tmp/%2$@/%@ line 7"},
        {"100%% of %@", {"it"}, "100% of it"},
        {"%3$@ missing", {"a"}, " missing"},
        {"50% off, %d", {"a"}, "50% off, %d"},
        {"ends with %", {}, "ends with %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoundationText::format(QString::fromUtf8(c.format), c.texts), QString::fromUtf8(c.out))
            << c.format;
}
