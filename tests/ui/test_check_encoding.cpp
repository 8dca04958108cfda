// The check's note that a text "shows as Windows-1252" must name exactly
// the texts that the window decodes so: its UTF-8 rule and Qt's agree.
#include "displaytext.h"
#include "fixture.h"

#include <check.h>

#include <QTest>

#include <algorithm>

class TestCheckEncoding : public QObject {
    Q_OBJECT

private slots:
    void noteExactlyWhereTheWindowShowsWindows1252_data();
    void noteExactlyWhereTheWindowShowsWindows1252();
};

void TestCheckEncoding::noteExactlyWhereTheWindowShowsWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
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
    };
    for (const auto& [name, bytes] : rows)
        QTest::newRow(name) << QByteArray(bytes);
}

void TestCheckEncoding::noteExactlyWhereTheWindowShowsWindows1252()
{
    QFETCH(QByteArray, bytes);
    const std::string text = bytes.toStdString();

    // As Windows-1252 every byte is one character; as UTF-8 a text with a
    // byte of 128 or more always gives fewer.
    const bool high = std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c >= 0x80; });
    const bool shownAs1252 = high && ui::DisplayText(text).size() == qsizetype(text.size());

    std::string data = fixture::sampleData();
    data.replace(data.find("Civ0,"), 4, text);
    const civdata::CheckResult result = civdata::CheckData(data);
    QCOMPARE(result.count(civdata::Severity::Note), shownAs1252 ? 1 : 0);
    QCOMPARE(result.exitStatus(), 0);
}

QTEST_MAIN(TestCheckEncoding)
#include "test_check_encoding.moc"
