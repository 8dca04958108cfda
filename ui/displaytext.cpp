#include "displaytext.h"

#include <QStringDecoder>

namespace ui {
namespace {

// 0x80-0x9F of Windows-1252; the five unassigned codes keep their C1 value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString FromCp1252(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char c : bytes)
        *out++ = QChar(c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c));
    return text;
}

// A decoder that is not stateless keeps a character cut at the end of
// its input for the next call, which here never comes.
QString Decode(std::string_view bytes, QStringDecoder::Flags flags)
{
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? FromCp1252(bytes) : text;
}

} // namespace

QString DisplayText(std::string_view bytes)
{
    return Decode(bytes, QStringDecoder::Flag::Stateless);
}

QString DisplayStart(std::string_view bytes, std::size_t maxBytes)
{
    if (bytes.size() <= maxBytes)
        return DisplayText(bytes);
    return Decode(bytes.substr(0, maxBytes), QStringDecoder::Flag::Default);
}

} // namespace ui
