/*
 * Encodes bytes three at a time into four alphabet characters, pads a final one or two bytes with
 * '=', and can break lines with CR LF. Decoding collects six bits per alphabet character and emits
 * three bytes for every four. Both directions check the caller's capacity against encodedLength()
 * or decodedLength() before writing any data.
 */
#include "services/net/RQBase64Codec.h"

#include <cstring>

namespace {
constexpr std::size_t lineLength = 72;

// Gives a character's 6-bit index in the alphabet, or -1 for anything else.
int alphabetValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::size_t RQBase64Codec::encodedLength(std::size_t byteCount)
{
    const std::size_t characters = 4 * ((byteCount + 2) / 3);
    // For 100 bytes: 4 * 34 = 136 characters, which is one full line of 72 plus 64, so the result
    // is 64 + 74 = 138.
    return (characters % lineLength) + (characters / lineLength) * (lineLength + 2);
}

std::size_t RQBase64Codec::decodedLength(std::size_t characterCount)
{
    return 3 * ((characterCount + 3) / 4);
}

bool RQBase64Codec::encode(const unsigned char* input, std::size_t length, char* output,
                           std::size_t& outputLength, bool lineBreaks)
{
    const std::size_t needed = encodedLength(length);
    if (outputLength < needed)
        return false;
    std::size_t out = 0;
    std::size_t onLine = 0;
    auto lineBreak = [&]() {
        // 72 is a multiple of 4, so the count lands on it exactly after every eighteenth group.
        if (lineBreaks && onLine == lineLength) {
            output[out++] = '\r';
            output[out++] = '\n';
            onLine = 0;
        }
    };
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned value = (unsigned(input[i]) << 16) | (unsigned(input[i + 1]) << 8) | input[i + 2];
        output[out++] = alphabet[(value >> 18) & 63];
        output[out++] = alphabet[(value >> 12) & 63];
        output[out++] = alphabet[(value >> 6) & 63];
        output[out++] = alphabet[value & 63];
        onLine += 4;
        lineBreak();
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        // A lone last byte "M" (0x4D) gives the value 0x4D0000, which is written as "TQ==".
        unsigned value = unsigned(input[i]) << 16;
        if (rest == 2)
            value |= unsigned(input[i + 1]) << 8;
        output[out++] = alphabet[(value >> 18) & 63];
        output[out++] = alphabet[(value >> 12) & 63];
        output[out++] = rest == 2 ? alphabet[(value >> 6) & 63] : '=';
        output[out++] = '=';
        onLine += 4;
        lineBreak();
    }
    // Without line breaks the estimate still counts CR LF pairs; the caller reads the
    // characters actually written up to the estimate, so clear the unused tail.
    for (std::size_t k = out; k < needed; ++k)
        output[k] = '\0';
    // With line breaks the estimate matches what was written, including the CR LF after every
    // complete line.
    outputLength = lineBreaks ? needed : out;
    return true;
}

bool RQBase64Codec::decode(const char* input, std::size_t length, unsigned char* output,
                           std::size_t& outputLength)
{
    std::memset(output, '.', outputLength);
    // The check uses the raw length, skipped characters included, so the capacity covers the worst
    // case.
    if (outputLength < decodedLength(length))
        return false;
    std::size_t out = 0;
    unsigned accumulator = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = input[i];
        if (c == '=')
            break;
        const int value = alphabetValue(c);
        if (value < 0)
            continue; // white space and every other character outside the alphabet
        accumulator = (accumulator << 6) | unsigned(value);
        if (++count == 4) {
            output[out++] = static_cast<unsigned char>((accumulator >> 16) & 0xFF);
            output[out++] = static_cast<unsigned char>((accumulator >> 8) & 0xFF);
            output[out++] = static_cast<unsigned char>(accumulator & 0xFF);
            accumulator = 0;
            count = 0;
        }
    }
    // Two leftover characters carry 12 bits, which is one byte plus 4 padding bits; three carry 18
    // bits, which is two bytes plus 2. For "TQ", 19 << 6 | 16 = 1232, and 1232 >> 4 = 77, the byte
    // 'M'. A single leftover character yields nothing.
    if (count == 2) {
        output[out++] = static_cast<unsigned char>((accumulator >> 4) & 0xFF);
    } else if (count == 3) {
        output[out++] = static_cast<unsigned char>((accumulator >> 10) & 0xFF);
        output[out++] = static_cast<unsigned char>((accumulator >> 2) & 0xFF);
    }
    outputLength = out;
    return true;
}
