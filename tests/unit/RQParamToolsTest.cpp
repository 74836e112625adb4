/*
 * Checks the text digests, HMACs, Base64 helpers, timestamp and JSON parsing of RQParamTools and
 * RQTextDigest against fixed expected outputs, and the lower-level RQBase64Codec length estimates,
 * line-breaking encoder and lenient decoder. Most tests walk a vector of cases and tag each
 * failure with the case's name or input. The NUL rows separate two behaviours: md5String,
 * md532BitLower, md532BitUpper and sha1String hash only the text before the first NUL, while
 * getMD5ByString and hmacSHA256WithContent hash the whole text.
 */
#include "services/net/RQParamTools.h"
#include "services/net/RQBase64Codec.h"
#include "services/net/RQTextDigest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Five characters with a NUL in the middle: a routine that stops at the NUL hashes only "ab", one
// that takes the whole text hashes all five.
const QString nulText = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");

// One table row. std::function lets static routines of both RQTextDigest and RQParamTools share a
// single table, since every routine maps text to text.
struct DigestCase
{
    const char* name;
    // The routine under test; it takes the input and returns the digest as text.
    std::function<QString(const QString&)> routine;
    QString input;
    QString expected;
};

} // namespace

// Published vectors (RFC 1321, FIPS 180, RFC 2202, RFC 4231) and the NUL rules.
TEST(RQParamTools, DigestRoutinesMatchPublishedVectors)
{
    // Hex digests are lowercase except in the md532BitUpper rows. The HMAC rows compare Base64
    // text, 44 characters for a 32-byte result.
    const std::vector<DigestCase> cases = {
        {"md5String empty", RQTextDigest::md5String, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5String abc", RQTextDigest::md5String, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5String message digest", RQTextDigest::md5String, "message digest",
         "f96b697d7cb7938d525a2f31aaf161d0"},
        {"md532BitLower abc", RQParamTools::md532BitLower, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md532BitUpper abc", RQParamTools::md532BitUpper, "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"md532BitUpper empty", RQParamTools::md532BitUpper, "", "D41D8CD98F00B204E9800998ECF8427E"},
        {"getMD5ByString abc", RQParamTools::getMD5ByString, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5String UTF-8", RQTextDigest::md5String, QStringLiteral("翻译😀"),
         "29edd379659b84ec4d1425184b85cd58"},
        {"sha1String abc", RQTextDigest::sha1String, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1String empty", RQTextDigest::sha1String, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha256String abc", RQTextDigest::sha256String, "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha512String abc", RQTextDigest::sha512String, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d4423643ce"
         "80e2a9ac94fa54ca49f"},
        {"hmacSHA256WithContent abc", RQParamTools::hmacSHA256WithContent, "abc",
         "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
        // To the first NUL: only "ab" is hashed.
        {"md5String NUL", RQTextDigest::md5String, nulText, "187ef4436122d1cc2f40dc2b92f0eba0"},
        {"md532BitLower NUL", RQParamTools::md532BitLower, nulText, "187ef4436122d1cc2f40dc2b92f0eba0"},
        {"md532BitUpper NUL", RQParamTools::md532BitUpper, nulText, "187EF4436122D1CC2F40DC2B92F0EBA0"},
        {"sha1String NUL", RQTextDigest::sha1String, nulText, "da23614e02469a0d7c7bd1bdab5c9c474b1904dc"},
        // The whole text, NUL included.
        {"getMD5ByString NUL", RQParamTools::getMD5ByString, nulText, "5d622b3d4d8cc07754fd386e7f29326e"},
        {"hmacSHA256WithContent NUL", RQParamTools::hmacSHA256WithContent, nulText,
         "G9lc9jeblP07bOsTkLcLgix2RCxL+4JzuUHgnY39m1Y="},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so every row is checked even after one fails, and the row's
    // name is printed with the failure.
    for (const DigestCase& c : cases)
        EXPECT_EQ(c.routine(c.input), c.expected) << c.name;
}

// hmacSHA256WithSecret and HmacSha1 take the key first and the message second, and both return
// Base64 text.
TEST(RQParamTools, KeyedDigests)
{
    // RFC 4231 test case 2 and RFC 2202 test case 2, as Base64.
    EXPECT_EQ(RQParamTools::hmacSHA256WithSecret("Jefe", "what do ya want for nothing?"),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    // A 20-byte SHA-1 HMAC gives 28 Base64 characters ending in one '='.
    EXPECT_EQ(RQParamTools::HmacSha1("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    EXPECT_EQ(RQParamTools::hmacSHA256WithSecret("key", "The quick brown fox jumps over the lazy dog"),
              "97yD9DBThCSxMpjmqm+xQ+9NWaFJRhdZl0edvC0aPNg=");
    // Key and content both stop at the first NUL.
    EXPECT_EQ(
        RQParamTools::hmacSHA256WithSecret(QStringLiteral("Jefe") + QChar(0) + "tail",
                                           QStringLiteral("what do ya want for nothing?") + QChar(0) + "x"),
        "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
}

TEST(RQParamTools, Base64OfTextsAndBytes)
{
    struct Case
    {
        QByteArray bytes;
        QString expected;
    };
    // Every 3 input bytes become 4 characters. One leftover byte gives "==" and two give "=". The
    // last row checks that the standard alphabet with '+' and '/' is used.
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (const Case& c : cases) {
        // The input is shown as hex because some bytes are not printable.
        EXPECT_EQ(RQParamTools::base64WithData(c.bytes), c.expected) << c.bytes.toHex().constData();
    }
    EXPECT_EQ(RQParamTools::base64EncodeString("foobar"), "Zm9vYmFy");
    // A QString is encoded through its UTF-8 bytes: 中 is three bytes, so four characters with no
    // padding.
    EXPECT_EQ(RQTextDigest::base64Encode(QStringLiteral("中")), "5Lit");
    // 57 bytes make 76 characters on one line.
    const QString long57 = RQParamTools::base64WithData(QByteArray(57, 'x'));
    // 57 bytes are 19 full groups, so 76 characters. The codec's line-breaking mode, tested below,
    // would put a break after 72, so these wrappers must not use it.
    EXPECT_EQ(long57.size(), 76);
    EXPECT_FALSE(long57.contains(QLatin1Char('\n')));
    // 'x' is one byte in UTF-8, so the text and the raw bytes encode the same.
    EXPECT_EQ(RQParamTools::base64EncodeString(QString(57, QLatin1Char('x'))), long57);
}

// Decoding returns std::optional: the text on success, and nullopt on rejected input, so a failed
// decode is not confused with an empty result.
TEST(RQParamTools, Base64DecodeGivesTextOrNothing)
{
    EXPECT_EQ(RQParamTools::base64DecodeString("Zm9vYmFy"), QStringLiteral("foobar"));
    EXPECT_EQ(RQTextDigest::base64Decode("5Lit"), QStringLiteral("中"));
    EXPECT_EQ(RQParamTools::base64DecodeString("not base64!"), std::nullopt);
    EXPECT_EQ(RQParamTools::base64DecodeString("//79"), std::nullopt); // bytes ff fe fd are not UTF-8
}

// The clock is read before and after the call, so the stamp must lie between the two readings. A
// millisecond stamp would be about a thousand times larger and fail EXPECT_LE.
TEST(RQParamTools, TimestampIsWholeSeconds)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString stamp = RQParamTools::getNowTimeTimestamp();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // The pattern allows only digits with no leading zero, sign or fraction.
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]*$").match(stamp).hasMatch()) << stamp.toStdString();
    EXPECT_GE(stamp.toLongLong(), before);
    EXPECT_LE(stamp.toLongLong(), after);
}

// Empty and malformed text both give nullopt. Valid text gives a value whose toObject() holds the
// parsed members.
TEST(RQParamTools, JsonDictionaryOfText)
{
    EXPECT_EQ(RQTextDigest::jsonDictionary(""), std::nullopt);
    EXPECT_EQ(RQTextDigest::jsonDictionary("{bad"), std::nullopt);
    const auto parsed = RQTextDigest::jsonDictionary(R"({"a":[1,2]})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toObject().value("a").toArray().size(), 2);
}

// encodedLength counts 4 characters per started 3-byte group, plus 2 for each CRLF after a full
// 72-character line. 54 bytes give 72 + 2 = 74, 55 give 76 + 2 = 78, and 108 give 144 + 4 = 148.
// decodedLength counts 3 bytes per started 4-character group, so 5 gives 6.
TEST(RQBase64Codec, LengthEstimates)
{
    EXPECT_EQ(RQBase64Codec::encodedLength(0), 0u);
    EXPECT_EQ(RQBase64Codec::encodedLength(1), 4u);
    EXPECT_EQ(RQBase64Codec::encodedLength(54), 74u);
    EXPECT_EQ(RQBase64Codec::encodedLength(55), 78u);
    EXPECT_EQ(RQBase64Codec::encodedLength(108), 148u);
    EXPECT_EQ(RQBase64Codec::decodedLength(4), 3u);
    EXPECT_EQ(RQBase64Codec::decodedLength(5), 6u);
}

// With line breaking on, encode writes CRLF after each full 72-character line. The length argument
// goes in as the capacity and comes out as the number of characters written.
TEST(RQBase64Codec, LineBreakingEncoder)
{
    struct Case
    {
        std::size_t bytes;
        std::string expectedTail; // the characters after the first 72
        std::size_t length;
    };
    // 54 bytes end in a CRLF even after the last full line. 55 bytes put the break before the last
    // group. 3 bytes fit on one line with no break.
    const std::vector<Case> cases = {{54, "\r\n", 74}, {55, "\r\neA==", 78}, {3, "", 4}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> input(c.bytes, 'x');
        // The buffer is larger than any case needs, so only the written length is compared.
        std::vector<char> output(200, '#');
        std::size_t length = output.size();
        ASSERT_TRUE(RQBase64Codec::encode(input.data(), input.size(), output.data(), length, true))
            << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
        const std::string text(output.data(), length);
        // The expected head is Qt's Base64 of the whole groups only: for 55 bytes that is 54
        // bytes, whose first 72 characters match the encoder's first line.
        const std::string expectedHead = QByteArray(qsizetype(c.bytes / 3 * 3), 'x').toBase64().toStdString();
        if (c.bytes >= 54) {
            EXPECT_EQ(text.substr(0, 72), expectedHead.substr(0, 72));
            EXPECT_EQ(text.substr(72), c.expectedTail);
        } else {
            EXPECT_EQ(text, "eHh4");
        }
    }
    // Too small a buffer: nothing written, failure.
    const unsigned char bytes[3] = {1, 2, 3};
    char small[3] = {'#', '#', '#'};
    std::size_t capacity = sizeof small;
    // Three bytes need 4 characters, but the capacity is 3. encode fails and the '#' bytes show it
    // wrote nothing.
    EXPECT_FALSE(RQBase64Codec::encode(bytes, 3, small, capacity, true));
    EXPECT_EQ(std::string(small, 3), "###");
}

// The decoder skips CR, LF, space, tab and '!', and stops at the first padding group. The "QUJD"
// after "Zg==" is ignored, so "foo" + "bar" + "f" is expected.
TEST(RQBase64Codec, DecoderSkipsOutsideCharactersAndStopsAtPadding)
{
    const std::string input = "Zm9v\r\n Ym Fy\t!Zg==QUJD";
    std::vector<unsigned char> output(20, 0);
    std::size_t length = output.size();
    // The length argument carries the capacity in and the decoded byte count out.
    ASSERT_TRUE(RQBase64Codec::decode(input.data(), input.size(), output.data(), length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(output.data()), length), "foobarf");
    // Unused capacity was filled with '.'.
    EXPECT_EQ(output[length], '.');

    std::vector<unsigned char> tiny(2, 0);
    std::size_t tinyLength = tiny.size();
    // "Zm9v" decodes to 3 bytes, but the capacity is 2. decode fails, and both bytes still end up
    // as '.'.
    EXPECT_FALSE(RQBase64Codec::decode("Zm9v", 4, tiny.data(), tinyLength));
    EXPECT_EQ(tiny[0], '.');
    EXPECT_EQ(tiny[1], '.');
}
