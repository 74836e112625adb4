/*
 * Turns unsigned 8-bit samples into signed 16-bit little-endian samples at twice the rate, either
 * in memory or by rewriting a file through a temporary copy.
 */
#include "services/speech/RQPcmConverter.h"

#include <QFile>
#include <QSaveFile>

QByteArray RQPcmConverter::u8At8000ToS16At16000(const QByteArray& input)
{
    const qsizetype n = input.size();
    QByteArray out;
    // Each input byte becomes two 16-bit samples, so four output bytes; an empty input gives an
    // empty output.
    out.resize(n * 4);
    // Maps 0..255 onto -32768..32512, which fits int16, and so does the midpoint of any two such
    // values.
    auto widen = [](unsigned char u) { return static_cast<int>(u - 128) * 256; };
    auto put = [&out](qsizetype at, int sample) {
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(sample));
        out[at] = static_cast<char>(v & 0xff);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const int current = widen(static_cast<unsigned char>(input[i]));
        const int next = i + 1 < n ? widen(static_cast<unsigned char>(input[i + 1])) : current;
        put(i * 4, current);
        // For the input 0x80, 0xC0 the samples are 0, 8192, 16384, 16384: the last byte has no
        // successor, so its midpoint is itself.
        put(i * 4 + 2, (current + next) / 2);
    }
    return out;
}

bool RQPcmConverter::convertFileU8At8000ToS16At16000(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = in.readAll();
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(u8At8000ToS16At16000(original)) < 0)
        return false;
    // Until commit() succeeds the data sits in a temporary file that QSaveFile discards, so every
    // early return leaves the original file unchanged.
    return out.commit();
}
