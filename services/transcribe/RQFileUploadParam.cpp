/*
 * Maps numeric file kinds to MIME types; 0 and anything above 3 fall to the generic binary type.
 */
#include "services/transcribe/RQFileUploadParam.h"

QString RQFileUploadParam::loadMimeType(unsigned type)
{
    switch (type) {
    case 1:
        return QStringLiteral("image/jpeg");
    case 2:
        return QStringLiteral("video/mp4");
    case 3:
        return QStringLiteral("audio/wav");
    default:
        return QStringLiteral("application/octet-stream");
    }
}
