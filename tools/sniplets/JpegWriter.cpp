#include "tools/sniplets/JpegWriter.h"

#include <QBuffer>
#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error through a callback that must not return: it
// jumps back to Encode with the library's message.
struct TJpegError
{
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    // The output, kept here so that it is read from memory after a jump.
    unsigned char* Buffer;
    unsigned long Size;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

} // namespace

QByteArray TJpegWriter::Encode(const QImage& picture, QString* error)
{
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("There is no picture to write.");
        return {};
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);

    // Everything the jump may cross is set up before setjmp and plain data.
    jpeg_compress_struct info{};
    TJpegError jerr{};
    info.err = jpeg_std_error(&jerr.Manager);
    jerr.Manager.error_exit = OnJpegError;
    if (setjmp(jerr.Jump)) {
        jpeg_destroy_compress(&info);
        std::free(jerr.Buffer);
        if (error)
            *error = QString::fromLocal8Bit(jerr.Message);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &jerr.Buffer, &jerr.Size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(jerr.Buffer), qsizetype(jerr.Size));
    jpeg_destroy_compress(&info);
    std::free(jerr.Buffer);
    return bytes;
}

QByteArray EncodePicture(const QImage& picture, bool jpeg, QString* error)
{
    if (jpeg)
        return TJpegWriter::Encode(picture, error);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) {
        if (error)
            *error = QStringLiteral("The picture could not be made into a bitmap.");
        return {};
    }
    return bytes;
}
