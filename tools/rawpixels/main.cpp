// SPDX-License-Identifier: MIT
// Writes, at build time, the raw pixels the program shows: the texture and
// the logo as Qt decodes their JPEG files, and the window icon as QIcon
// keeps it (the best image of each size), each behind a PAM header. Showing
// them then decodes nothing.
//
//     rawpixels IMAGES-DIR OUTPUT-DIR

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// RGB_ALPHA where the picture has transparency; otherwise each pixel as the
// 32-bit word a pixmap of the screen holds (0xffRRGGBB, in the byte order
// of the machine that builds and so runs the program), which the program
// then shows without converting a pixel. Rows without padding.
QByteArray encodePam(const QImage& image)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
    constexpr int depth = 4;
    QByteArray bytes = u"P7\nWIDTH %1\nHEIGHT %2\nDEPTH %3\nMAXVAL 255\nTUPLTYPE %4\nENDHDR\n"_s.arg(pixels.width())
                           .arg(pixels.height())
                           .arg(depth)
                           .arg(alpha ? u"RGB_ALPHA"_s : u"XRGB32"_s)
                           .toLatin1();
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype(pixels.width()) * depth);
    return bytes;
}

bool write(const QString& path, const QImage& image)
{
    QFile file(path);
    const QByteArray bytes = image.isNull() ? QByteArray() : encodePam(image);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        QTextStream(stderr) << "rawpixels: cannot write " << path
                            << (image.isNull() ? u": its source does not decode"_s : u""_s) << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: rawpixels IMAGES-DIR OUTPUT-DIR" << Qt::endl;
        return 2;
    }
    const QDir images(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    bool ok = write(out.filePath(u"texture.pam"_s), QImage(images.filePath(u"texture.jpg"_s)))
        && write(out.filePath(u"logo.pam"_s), QImage(images.filePath(u"logo.jpg"_s)));
    const QIcon icon(images.filePath(u"helmet.ico"_s));
    for (const QSize& size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
        ok = ok && icon.availableSizes().contains(size)
            && write(out.filePath(u"helmet-%1.pam"_s.arg(size.width())), icon.pixmap(size).toImage());
    }
    return ok ? 0 : 1;
}
