/*
 * Table-driven checks of RQHttpManager's static formatting helpers: the User-Agent built from an
 * app name, a version and a kernel release string, the weighted Accept-Language list, and which
 * response content types pass in the plain JSON mode versus the post-body mode.
 */
#include "services/net/RQHttpManager.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RQHttpManager, UserAgentNamesTheKernelRelease)
{
    struct Case
    {
        const char* kernel;
        const char* expected;
    };
    // Only major.minor of the release reaches the header: 6.1.0-18-amd64 gives Linux 6.1, a bare 6
    // is padded to 6.0, and 6.10 keeps its two-digit minor.
    const std::vector<Case> cases = {
        {"6.1.0-18-amd64", "vexo-mouse/1.0.0 (Linux 6.1)"},
        {"5.15.133.1-microsoft-standard-WSL2", "vexo-mouse/1.0.0 (Linux 5.15)"},
        {"6", "vexo-mouse/1.0.0 (Linux 6.0)"},
        {"6.10", "vexo-mouse/1.0.0 (Linux 6.10)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RQHttpManager::userAgentFor("vexo-mouse", "1.0.0", c.kernel), c.expected) << c.kernel;
    // userAgent() reads the running kernel, so only its fixed prefix can be checked.
    EXPECT_TRUE(RQHttpManager::userAgent().startsWith("vexo-mouse/1.0.0 (Linux "));
}

TEST(RQHttpManager, AcceptLanguageWeighsAtMostSixLanguages)
{
    struct Case
    {
        QStringList languages;
        const char* expected;
    };
    // Weights drop by 0.1 from 1 in list order, and the seventh language is cut, so the lowest
    // weight is 0.5.
    const std::vector<Case> cases = {
        {{"en-GB"}, "en-GB;q=1"},
        {{"zh-Hans-CN", "en"}, "zh-Hans-CN;q=1, en;q=0.9"},
        {{"a", "b", "c", "d", "e", "f", "g"}, "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RQHttpManager::acceptLanguage(c.languages), c.expected) << c.expected;
}

TEST(RQHttpManager, AcceptedContentTypes)
{
    struct Case
    {
        const char* type;
        bool json;
        bool postBody;
    };
    // Matching ignores case and parameters. The post-body mode also takes the form-encoded type,
    // but only when it has a charset parameter.
    const std::vector<Case> cases = {
        {"application/json", true, true},
        {"application/json; charset=utf-8", true, true},
        {"Text/HTML", true, true},
        {"text/json", true, true},
        {"text/javascript", true, true},
        {"text/plain;charset=UTF-8", true, true},
        {"application/x-www-form-urlencoded; charset=UTF-8", false, true},
        {"application/x-www-form-urlencoded", false, false},
        {"image/png", false, false},
        {"application/xml", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RQHttpManager::acceptsContentType(c.type, false), c.json) << c.type;
        EXPECT_EQ(RQHttpManager::acceptsContentType(c.type, true), c.postBody) << c.type;
    }
}
