#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// JPEG files of captures, written by libjpeg-turbo with its default settings
// (quality 75, 4:2:0), from the picture's 24-bit RGB form.
class TJpegWriter
{
public:
    // The JPEG form of picture; empty, with error set, when it could not be
    // made (a null picture, a failure of the library).
    static QByteArray Encode(const QImage& picture, QString* error = nullptr);
};

// The bytes of a capture's file: JPEG, or BMP when jpeg is false. Empty, with
// error set, on failure.
QByteArray EncodePicture(const QImage& picture, bool jpeg, QString* error = nullptr);
