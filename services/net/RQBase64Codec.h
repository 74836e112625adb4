#pragma once

#include <cstddef>

// Byte-level standard Base64 (RFC 4648 section 4, "=" padding) into caller buffers.
class RQBase64Codec
{
public:
    // Characters needed for n bytes: 4 * ceil(n / 3), plus 2 (CR LF) for every complete
    // 72 characters.
    static std::size_t encodedLength(std::size_t byteCount);
    // Bytes at most produced by n characters: 3 * ceil(n / 4).
    static std::size_t decodedLength(std::size_t characterCount);

    // Encodes `length` bytes into `output`. On entry `outputLength` is the capacity; on
    // success it becomes the encoded length estimate. With `lineBreaks`, CR LF follows
    // every 72 characters. Fails, writing nothing, when the capacity is too small.
    static bool encode(const unsigned char* input, std::size_t length, char* output,
                       std::size_t& outputLength, bool lineBreaks);

    // Decodes `length` characters into `output`. The whole capacity (`outputLength` on
    // entry) is first filled with '.'; fails when it is below decodedLength(length).
    // White space and characters outside the alphabet are skipped; "=" ends the input.
    // On success `outputLength` is the number of bytes written.
    static bool decode(const char* input, std::size_t length, unsigned char* output,
                       std::size_t& outputLength);

    static constexpr const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
};
