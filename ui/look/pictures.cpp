// SPDX-License-Identifier: MIT
#include "look/pictures.h"

#include <QImage>
#include <QResource>
#include <QString>

#include <algorithm>
#include <charconv>
#include <string_view>

using namespace Qt::StringLiterals;

namespace look {

namespace {

// A picture as raw pixels behind a PAM header (the build writes them from
// the JPEG and ICO files), so that showing it decodes nothing. Takes the
// top-left part that fits in `shown`, or the whole picture, and reads the
// pixels where they lie: an opaque picture is stored as the words a pixmap
// of the screen holds, which the pixmap then shows as they are; one with
// transparency the pixmap converts in its one pass over it.
QPixmap rawPicture(const QString& resource, QSize shown = {})
{
    const QByteArray file = QResource(resource).uncompressedData(); // stored uncompressed: no copy
    const std::string_view bytes(file.constData(), std::size_t(file.size()));
    constexpr std::string_view End = "\nENDHDR\n";
    const std::size_t headerEnd = bytes.find(End);
    if (!bytes.starts_with("P7\n") || headerEnd == std::string_view::npos)
        return {};
    int width = 0, height = 0, depth = 0;
    std::string_view tuple;
    for (std::string_view rest = bytes.substr(3, headerEnd - 3); !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        int* field = key == "WIDTH" ? &width : key == "HEIGHT" ? &height : key == "DEPTH" ? &depth : nullptr;
        if (field && space != std::string_view::npos)
            std::from_chars(line.data() + space + 1, line.data() + line.size(), *field);
        if (key == "TUPLTYPE" && space != std::string_view::npos)
            tuple = line.substr(space + 1);
    }
    const std::string_view pixels = bytes.substr(headerEnd + End.size());
    const QImage::Format format = tuple == "XRGB32" ? QImage::Format_RGB32
        : tuple == "RGB_ALPHA"                      ? QImage::Format_RGBA8888
                                                    : QImage::Format_Invalid;
    if (depth != 4 || format == QImage::Format_Invalid || width <= 0 || height <= 0
        || pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(depth))
        return {};

    const QSize size = shown.isValid() ? shown.boundedTo({width, height}) : QSize(width, height);
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), size.width(), size.height(),
                       qsizetype(width) * depth, format);
    return QPixmap::fromImage(image);
}

} // namespace

QIcon windowIcon()
{
    static const QIcon icon = [] {
        QIcon helmet;
        for (int size : {16, 32, 48})
            helmet.addPixmap(rawPicture(u":/images/helmet-%1.pam"_s.arg(size)));
        return helmet;
    }();
    return icon;
}

QPixmap texture(QSize shown)
{
    // Drawn unscaled from its top-left corner, so only that part is copied.
    return rawPicture(u":/images/texture.pam"_s, shown);
}

QPixmap logo()
{
    return rawPicture(u":/images/logo.pam"_s);
}

} // namespace look
