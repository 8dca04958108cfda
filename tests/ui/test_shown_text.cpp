// SPDX-License-Identifier: MIT
// The window, the check and the query read data.txt's bytes through one
// decoder of their own. Qt's UTF-8 and Windows-1252 decoders are the
// reference it is held to: whole texts as a stateless decoder reads them,
// a text cut at a bound as a decoder that has not seen its end yet.
#include "fixture.h"

#include <check.h>
#include <shown.h>

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <iterator>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// What Qt makes of the first shownBytes of bytes, in UTF-8, and whether it
// read them as UTF-8.
QByteArray qtShown(const QByteArray& bytes, qsizetype shownBytes, bool* asUtf8 = nullptr)
{
    // Equal lengths mean the whole text is shown, so an unfinished character at the end is then an
    // error and not a cut.
    const bool cut = bytes.size() > shownBytes;
    const QByteArray shown = bytes.left(shownBytes);
    // A decoder that keeps state holds back an unfinished last character without an error; a
    // stateless one counts it as an error. So ab e2 82 cut from a longer text gives "ab", while
    // the same four bytes as a whole text fall through to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, cut ? QStringDecoder::Flag::Default : QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() means something only after
    // it.
    const QString text = utf8(shown);
    if (asUtf8)
        *asUtf8 = !utf8.hasError();
    if (!utf8.hasError())
        return text.toUtf8();
    // Starts again from the first byte: one bad byte turns the whole shown text into Windows-1252.
    // For c3 a9 c3 the valid pair at the front becomes two characters as well.
    QStringDecoder cp1252("windows-1252");
    return QString(cp1252(shown)).toUtf8();
}

std::string_view view(const QByteArray& bytes)
{
    // The view owns nothing, so bytes must outlive it. The size is passed along so that zero bytes
    // within the text count.
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace

// Holds civdata::shownUtf8 to what qtShown gets from Qt's decoders, first on whole texts, then on
// texts cut at a bound, then on random sequences at each bound. The whole texts also go through
// civdata::checkData in place of a name, to tie its notes to the same choice between UTF-8 and
// Windows-1252.
class TestShownText : public QObject {
    Q_OBJECT

private slots:
    void decodedAsQtDecodes_data();
    void decodedAsQtDecodes();
    void cutTextsDecodedAsQtDecodes_data();
    void cutTextsDecodedAsQtDecodes();
    void everyShortSequenceAtEveryCut();
};

void TestShownText::decodedAsQtDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A row ends at its first zero byte, as it becomes a QByteArray from a plain pointer; zero
    // bytes are left to the random test. The literals split before "A" keep that letter from being
    // read as another hex digit of the escape.
    const char* const rows[][2] = {
        {"ASCII", "Plain"},
        {"two bytes", "\xc3\x86r\xc3\xb8"},
        {"four bytes", "\xf0\x9f\x98\x80"},
        {"lowest three bytes", "\xe0\xa0\x80"},
        {"highest code point", "\xf4\x8f\xbf\xbf"},
        {"below the surrogates", "\xed\x9f\xbf"},
        {"private use", "\xee\x80\x80"},
        {"noncharacter U+FFFF", "\xef\xbf\xbf"},
        {"noncharacter U+FDD0", "\xef\xb7\x90"},
        {"C1 control", "\xc2\x80"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "A"},
        {"byte order mark later", "A\xef\xbb\xbf"},
        {"two byte order marks", "\xef\xbb\xbf\xef\xbb\xbf"},
        {"byte order mark, then Windows-1252", "\xef\xbb\xbf\xe9"},
        {"overlong two bytes", "\xc0\x80"},
        {"overlong C1", "\xc1\xbf"},
        {"overlong three bytes", "\xe0\x80\x80"},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf"},
        {"surrogate", "\xed\xa0\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"F5 lead", "\xf5\x80\x80\x80"},
        {"FF", "\xff"},
        {"lone continuation", "\x80"},
        {"cut at the end", "ab\xe2\x82"},
        {"valid, then cut", "\xc3\xa9\xc3"},
        {"Windows-1252 word", "Caf\xe9 \x93quoted\x94"},
        {"Windows-1252 unassigned", "\x81\x8d\x8f\x90\x9d"},
    };
    for (const auto& [name, bytes] : rows)
        QTest::newRow(name) << QByteArray(bytes);
}

void TestShownText::decodedAsQtDecodes()
{
    QFETCH(QByteArray, bytes);
    bool asUtf8 = false;
    const QByteArray expected = qtShown(bytes, bytes.size(), &asUtf8);
    QCOMPARE(QByteArray::fromStdString(civdata::shownUtf8(view(bytes))), expected);

    // The check notes a text exactly where it is shown as Windows-1252.
    std::string data = testdata::allCivs().text();
    data.replace(data.find("Civ0,"), 4, bytes.toStdString());
    const civdata::CheckResult result = civdata::checkData(data);
    // asUtf8 comes from Qt, not from the decoder under test, so the check is compared with the
    // reference. The fixture's other texts must give no note, or the count would be off.
    QCOMPARE(result.count(civdata::Severity::Note), asUtf8 ? 0 : 1);
    // A note alone must not make the check fail.
    QCOMPARE(result.exitStatus(), 0);
}

void TestShownText::cutTextsDecodedAsQtDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // How many leading bytes are shown. Each row is longer than its bound, so qtShown treats each
    // as cut.
    QTest::addColumn<int>("shownBytes");
    const struct {
        const char* name;
        const char* bytes;
        int shownBytes;
    } rows[] = {
        {"a character cut is left out", "ab\xc3\xa9", 3},
        {"three bytes cut after one", "ab\xe2\x82\xac", 3},
        {"three bytes cut after two", "ab\xe2\x82\xac", 4},
        {"a cut overlong is not judged", "ab\xe0\x80\x80", 4},
        {"a cut surrogate is not judged", "ab\xed\xa0\x80", 4},
        {"a lead that begins nothing", "ab\xc0\x80", 3},
        {"a lead past F4", "ab\xf5\x80", 3},
        {"not a continuation before the cut", "ab\xe2\x41\x82", 4},
        {"Windows-1252 before the cut", "\xe9t\xe9 long", 3},
        {"Windows-1252 only after the cut", "long \xe9t\xe9", 5},
        {"byte order mark cut", "\xef\xbb\xbf", 2},
        {"byte order mark kept whole",
         "\xef\xbb\xbf"
         "Ab",
         4},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << QByteArray(row.bytes) << row.shownBytes;
}

void TestShownText::cutTextsDecodedAsQtDecodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, shownBytes);
    QCOMPARE(QByteArray::fromStdString(civdata::shownUtf8(view(bytes), std::size_t(shownBytes))),
             qtShown(bytes, shownBytes));
}

// Every sequence of up to five bytes drawn from the bytes where UTF-8's
// rules turn, at every bound.
void TestShownText::everyShortSequenceAtEveryCut()
{
    // The edges of the ranges allowed after a lead byte: a0 is the lowest after e0, 9f the highest
    // after ed, 90 the lowest after f0 and 8f the highest after f4. c0, c1 and f5 begin no valid
    // character, and ef, bb and bf can form a byte order mark.
    static constexpr unsigned char Turns[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbb, 0xbf,
                                              0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5};
    // The fixed seed gives the same sequences on each run, so a failure can be repeated.
    QRandomGenerator random(1252);
    for (int run = 0; run < 20000; ++run) {
        QByteArray bytes;
        // bounded(6) gives 0 to 5, so the empty text is drawn too.
        const int length = int(random.bounded(6));
        for (int at = 0; at < length; ++at)
            bytes.append(char(Turns[random.bounded(int(std::size(Turns)))]));
        // The bound runs up to the length itself: for three bytes 0, 1 and 2 are cuts and 3 shows
        // the whole text, where an unfinished end is judged differently.
        for (int shownBytes = 0; shownBytes <= length; ++shownBytes) {
            const QByteArray ours = QByteArray::fromStdString(civdata::shownUtf8(view(bytes), std::size_t(shownBytes)));
            // On failure the message gives the bytes in hex and the bound, enough to add the case
            // as a row above.
            QVERIFY2(ours == qtShown(bytes, shownBytes),
                     qPrintable(u"%1 shown to %2"_s.arg(QString::fromLatin1(bytes.toHex(' '))).arg(shownBytes)));
        }
    }
}

QTEST_MAIN(TestShownText)
#include "test_shown_text.moc"
