// SPDX-License-Identifier: MIT
#include "icofile.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

// Colours come from the table first, then the mask overrides them: a clear pixel ends as all
// zeros, whatever its index says. The mask must hold width times height bits, in the row order
// quantize writes.
QImage IconImage::toArgb() const
{
    QImage out = indexed.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            if (clear.testBit(y * out.width() + x))
                out.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return out;
}

// The order is part of the contract, since callers name entries by position in usable. Black sits
// at index 0, which quantize gives to transparent pixels.
QList<QRgb> vgaPalette()
{
    return {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
            0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
}

namespace {

// Alpha 127 counts as clear and 128 as solid. The palette and the mask both use this test, so they
// agree on which pixels matter.
bool opaque(QRgb c)
{
    return qAlpha(c) >= 128;
}

int channel(QRgb c, int which)
{
    return which == 0 ? qRed(c) : which == 1 ? qGreen(c) : qBlue(c);
}

// One group of pixels in the median cut. It must not be empty, because the constructor
// dereferences the extremes and mean divides by the count. Repeated colours stay in, so common
// ones weigh more.
struct Box {
    std::vector<QRgb> colours;
    int widest = 0; // the channel with the largest span
    int span = 0;

    explicit Box(std::vector<QRgb> c) : colours(std::move(c))
    {
        // Starting below zero lets red win even when every channel is flat, so a box of one colour
        // ends with span 0.
        span = -1;
        for (int ch = 0; ch < 3; ++ch) {
            const auto [lo, hi] = std::minmax_element(colours.begin(), colours.end(),
                                                      [ch](QRgb a, QRgb b) { return channel(a, ch) < channel(b, ch); });
            const int s = channel(*hi, ch) - channel(*lo, ch);
            if (s > span) {
                widest = ch;
                span = s;
            }
        }
    }

    QRgb mean() const
    {
        qint64 r = 0, g = 0, b = 0;
        for (QRgb c : colours) {
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
        // Adding half the count rounds to nearest: 10 and 11 sum to 21, and (21 + 1) / 2 gives 11.
        const qint64 n = qint64(colours.size());
        return qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    }
};

// Distance by brightness first and hue second, so that a dark grey
// stays grey rather than turning dark red.
int distance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    // The weights add up to 1000, so a pure grey difference leaves the two hue terms at zero. Grey
    // 0x404040 is 8192 from black but 10692 from 0x800000, so it goes to black.
    const int dy = (299 * dr + 587 * dg + 114 * db) / 1000;
    return 2 * dy * dy + (dr - dy) * (dr - dy) + (db - dy) * (db - dy);
}

// Returns an index into the whole palette, not into usable. Ties keep the lowest index, so black
// padding at the end never beats entry 0.
int nearest(QRgb c, const QList<QRgb>& palette, const QList<int>& usable)
{
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        if (!usable.isEmpty() && !usable.contains(i))
            continue;
        const int d = distance(c, palette[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

QList<QRgb> adaptivePalette(const QImage& image, int colours)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> seen;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            if (opaque(c))
                seen.push_back(c | 0xff000000);
        }
    }

    // Black comes first so that transparent pixels can use it.
    QList<QRgb> palette{qRgb(0, 0, 0)};
    const std::set<QRgb> distinct(seen.begin(), seen.end());
    // Black takes one place, so at 256 colours up to 255 distinct ones are kept exactly.
    if (int(distinct.size()) < colours) {
        for (QRgb c : distinct) {
            if (c != palette.front())
                palette.append(c);
        }
    } else {
        std::vector<Box> boxes{Box(std::move(seen))};
        while (int(boxes.size()) < colours - 1) {
            auto it = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box& a, const Box& b) { return a.span < b.span; });
            // A box of a single colour has no split that leaves both halves filled.
            if (it->span == 0)
                break;
            std::vector<QRgb> c = std::move(it->colours);
            const int ch = it->widest;
            const auto less = [ch](QRgb a, QRgb b) { return channel(a, ch) < channel(b, ch); };
            std::sort(c.begin(), c.end(), less);
            // Split at the median, moved to the edge of its run of equal
            // values so that both halves are non-empty and distinct.
            auto mid = std::lower_bound(c.begin(), c.end(), c[c.size() / 2], less);
            // With channel values 5, 5, 5, 9 the median's run starts at the front, so the cut
            // moves behind it: 5, 5, 5 and 9. The non-zero span ensures that something larger
            // follows.
            if (mid == c.begin())
                mid = std::upper_bound(c.begin(), c.end(), c[c.size() / 2], less);
            *it = Box(std::vector<QRgb>(c.begin(), mid));
            // This may reallocate the vector and invalidate the iterator, so the first half has to
            // be stored before it.
            boxes.emplace_back(std::vector<QRgb>(mid, c.end()));
        }
        for (const Box& box : boxes)
            palette.append(box.mean());
    }
    // iconBitmap writes a full table of 1 << bits entries, so a short palette is filled up.
    while (palette.size() < colours)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

IconImage quantize(const QImage& image, const QList<QRgb>& palette, int bits, const QList<int>& usable)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    IconImage out;
    out.bits = bits;
    out.indexed = QImage(argb.size(), QImage::Format_Indexed8);
    out.indexed.setColorTable(palette);
    out.clear = QBitArray(argb.width() * argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            const bool see = opaque(c);
            // Index 0 is black in both palettes here; under a set mask bit, XOR with black leaves
            // the background unchanged.
            out.indexed.setPixel(x, y, see ? nearest(c, palette, usable) : 0);
            out.clear.setBit(y * argb.width() + x, !see);
        }
    }
    return out;
}

namespace {

// A BITMAPINFOHEADER image as icons store it: twice the height, to
// count the AND mask that follows the colour bitmap.
QByteArray iconBitmap(const IconImage& image)
{
    const int w = image.indexed.width();
    const int h = image.indexed.height();
    const int colours = 1 << image.bits;
    // Rows are padded to whole 32-bit words: 48 pixels at 4 bits take 24 bytes, and their mask row
    // takes 8.
    const int xorStride = (w * image.bits + 31) / 32 * 4;
    const int andStride = (w + 31) / 32 * 4;

    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(image.bits) << quint32(0)
      << quint32((xorStride + andStride) * h) << qint32(0) << qint32(0) << quint32(colours) << quint32(0);
    for (int i = 0; i < colours; ++i) {
        const QRgb c = image.indexed.color(i);
        s << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);
    }

    // Both bitmaps run from the bottom row up.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(xorStride, '\0');
        for (int x = 0; x < w; ++x) {
            const int index = image.indexed.pixelIndex(x, y);
            // At 4 bits the left pixel takes the high half of the byte: indices 3 and 9 pack to
            // 0x39.
            if (image.bits == 8)
                row[x] = char(index);
            else
                row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        // Raw writing matters, as streaming a QByteArray with << would put its length in front.
        s.writeRawData(row.constData(), row.size());
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(andStride, '\0');
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
            if (image.clear.testBit(y * w + x))
                row[x / 8] = char(row[x / 8] | 0x80 >> x % 8);
        }
        s.writeRawData(row.constData(), row.size());
    }
    return bytes;
}

} // namespace

QByteArray encodeIco(const QList<IconImage>& images)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(images.size());

    // The bitmaps are encoded before the directory is written, because each entry states its
    // bitmap's size and offset.
    QList<QByteArray> bitmaps;
    for (const IconImage& image : images)
        bitmaps.append(iconBitmap(image));

    // The data starts after the 6-byte header and 16 bytes per entry, at 102 for six images.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        // Sizes are single bytes, so 256 wraps to 0, which the format reads as 256.
        s << quint8(image.indexed.width()) << quint8(image.indexed.height()) << quint8(image.bits == 4 ? 16 : 0)
          << quint8(0) << quint16(1) << quint16(image.bits) << quint32(bitmaps[i].size()) << quint32(offset);
        offset += quint32(bitmaps[i].size());
    }
    // The order must match the directory, whose offsets were summed in list order.
    for (const QByteArray& bitmap : bitmaps)
        s.writeRawData(bitmap.constData(), bitmap.size());
    return bytes;
}
