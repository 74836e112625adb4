#pragma once

#include <QByteArray>
#include <QString>

// Conversions of headerless linear PCM recordings to the form every speech service
// receives: 16000 Hz, 16-bit signed little-endian, one channel.
class RQPcmConverter
{
public:
    // 8000 Hz unsigned 8-bit mono to 16000 Hz signed 16-bit mono: each sample is
    // widened and followed by the midpoint to the next one (the last is repeated).
    static QByteArray u8At8000ToS16At16000(const QByteArray& input);
    // Rewrites the file at `path` in place (through a temporary file, so a failure keeps
    // the original); false on failure.
    static bool convertFileU8At8000ToS16At16000(const QString& path);
};
