#pragma once

#include <QByteArray>
#include <QString>

// One file part of a multipart upload: its bytes, the form field's name, its MIME type
// and its file name.
class RQFileUploadParam
{
public:
    QByteArray fileData;
    QString name;
    QString fileMime;
    QString fileName;

    // The MIME type of a kind of file: 1 "image/jpeg", 2 "video/mp4", 3 "audio/wav",
    // any other "application/octet-stream".
    static QString loadMimeType(unsigned type);
};
