// SPDX-License-Identifier: MIT
// Draws the window icon, the background texture, the logo and the
// desktop icons, writes them into the source tree and reads them back
// to check them. The build turns the icon, texture and logo into the raw
// pixels the program shows (tools/rawpixels).
//
//     imagegen SOURCE-DIR

#include "icofile.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The sizes of the window icon, and those a desktop asks of an icon theme.
const int iconSizes[] = {16, 32, 48};
const int themeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The entries of the sixteen-colour palette near the helmet's own
// colours; the others would only turn blended edges into stray hues.
const QList<int> helmetColours{0, 1, 3, 7, 8, 9, 11, 15};

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        err() << path << ": " << file.errorString() << Qt::endl;
        return false;
    }
    return true;
}

bool writeImage(const QString& path, const QImage& image, int quality = -1)
{
    QImageWriter writer(path);
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image)) {
        err() << path << ": " << writer.errorString() << Qt::endl;
        return false;
    }
    return true;
}

bool samePixels(const QImage& got, const QImage& want)
{
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = want.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Transparent pixels may carry any colour.
            if (qAlpha(p) != qAlpha(q) || (qAlpha(p) != 0 && p != q))
                return false;
        }
    }
    return true;
}

bool checkIcon(const QString& path, const QList<IconImage>& images)
{
    QImageReader reader(path, "ico");
    if (reader.imageCount() != images.size()) {
        err() << path << ": " << reader.imageCount() << " images, want " << images.size() << Qt::endl;
        return false;
    }
    for (int i = 0; i < images.size(); ++i) {
        reader.jumpToImage(i);
        const QImage got = reader.read();
        if (!samePixels(got, images[i].toArgb())) {
            err() << path << ": image " << i << " (" << got.width() << "x" << got.height()
                  << ") does not read back as written" << Qt::endl;
            return false;
        }
    }
    return true;
}

// Baseline means a SOF0 frame; walk the marker segments up to the first scan.
bool isBaselineJpeg(const QByteArray& bytes)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0; };
    if (byte(0) != 0xff || byte(1) != 0xd8)
        return false;
    for (qsizetype i = 2; byte(i) == 0xff;) {
        const int marker = byte(i + 1);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return marker == 0xc0;
        if (marker == 0xda)
            return false;
        i += 2 + (byte(i + 2) << 8 | byte(i + 3));
    }
    return false;
}

bool checkJpeg(const QString& path, QSize size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !isBaselineJpeg(file.readAll())) {
        err() << path << ": not a baseline JPEG" << Qt::endl;
        return false;
    }
    const QImage image(path);
    if (image.size() != size) {
        err() << path << ": reads as " << image.width() << "x" << image.height() << Qt::endl;
        return false;
    }
    return true;
}

bool checkPng(const QString& path, const QImage& want)
{
    if (!samePixels(QImage(path), want)) {
        err() << path << ": does not read back as written" << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        err() << "usage: imagegen SOURCE-DIR" << Qt::endl;
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString images = root.filePath(u"ui/images"_s);
    const QString icons = root.filePath(u"packaging/icons"_s);
    if (!QDir().mkpath(images) || !QDir().mkpath(icons)) {
        err() << "cannot create " << images << " or " << icons << Qt::endl;
        return 1;
    }

    // Each size once in the sixteen fixed colours, once in 256 of its own.
    QList<IconImage> iconImages;
    for (int size : iconSizes) {
        const QImage helmet = drawHelmet(size);
        iconImages.append(quantize(helmet, vgaPalette(), 4, helmetColours));
        iconImages.append(quantize(helmet, adaptivePalette(helmet, 256), 8));
    }
    // The theme has no limit of colours, nor of transparency.
    QList<QImage> themeIcons;
    for (int size : themeSizes)
        themeIcons.append(drawHelmet(size));
    const QByteArray svg = helmetSvg();
    const QImage texture = drawTexture();
    const QImage logo = drawLogo(texture);

    const QString icoPath = images + u"/helmet.ico"_s;
    const QString texturePath = images + u"/texture.jpg"_s;
    const QString logoPath = images + u"/logo.jpg"_s;
    const QString svgPath = icons + u"/scalable.svg"_s;
    const auto pngPath = [&](int i) { return icons + u"/%1x%1.png"_s.arg(themeSizes[i]); };
    if (svg.isEmpty()) {
        err() << svgPath << ": the helmet has a shape that SVG output does not cover" << Qt::endl;
        return 1;
    }
    bool ok = writeFile(icoPath, encodeIco(iconImages)) && writeImage(texturePath, texture, 92)
        && writeImage(logoPath, logo, 95) && writeFile(svgPath, svg);
    for (int i = 0; ok && i < themeIcons.size(); ++i)
        ok = writeImage(pngPath(i), themeIcons[i]);
    if (!ok)
        return 1;

    ok = checkIcon(icoPath, iconImages) && checkJpeg(texturePath, texture.size()) && checkJpeg(logoPath, logo.size());
    for (int i = 0; ok && i < themeIcons.size(); ++i)
        ok = checkPng(pngPath(i), themeIcons[i]);
    if (!ok)
        return 1;

    QTextStream(stdout) << "imagegen: wrote and checked " << icoPath << ", " << texturePath << ", " << logoPath
                        << " and " << themeIcons.size() << " icons and " << svgPath << " in " << icons << Qt::endl;
    return 0;
}
