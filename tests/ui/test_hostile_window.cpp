// SPDX-License-Identifier: MIT
// Hostile data files in the real window: odd bytes, markup and format
// markers show as the very characters of the file, and picking still works.
#include "controls.h"
#include "fixture.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture;
using namespace Qt::StringLiterals;

namespace {

// Item 0, civilization 0 and its abilities all hold `text`; civ 0 has every
// even item, civ 1 every odd one.
std::string oneText(const std::string& text, const std::string& skills)
{
    testdata::Table table{testdata::numberedItems("I"), {{text, "10", skills}, {"Other", "01", "Plain"}}};
    table.items[0] = text;
    return table.text();
}

// Compares every item box with has(t) after a pick. A failed check returns from this helper alone:
// the test counts as failed, but the calling slot runs on.
void verifyPicked(const frmMain& w, int civ, bool (*has)(int t))
{
    QVERIFY(w.optCiv[civ]->isChecked());
    for (int t = 0; t < civdata::TechCount; ++t)
        QCOMPARE(w.chkStat[t]->isChecked(), has(t));
}

// The pattern oneText() writes for civilization 0.
bool evenItems(int t)
{
    return t % 2 == 0;
}

bool everything(int)
{
    return true;
}

// Every CR LF of bytes replaced by the next of ends, in turn.
std::string withLineEnds(const std::string& bytes, const QList<const char*>& ends)
{
    // The ends are dealt out in rotation: with CR, LF and CR LF, the fourth line gets CR again. A
    // lone CR or LF in the input is copied unchanged.
    std::string out;
    qsizetype n = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // At the last byte compare() sees just one character, which never equals the pair, so
        // nothing is read past the end.
        if (bytes.compare(at, 2, "\r\n") == 0) {
            out += ends[n++ % ends.size()];
            // Steps over the LF of the pair; the loop's own step passes the CR.
            ++at;
        } else {
            out += bytes[at];
        }
    }
    return out;
}

} // namespace

// Most slots build a data text, open a window on it, pick a civilization and compare captions,
// boxes and abilities with what the bytes should give. A slot with a _data partner runs once for
// each row of it. hugeTexts() writes its file itself, piece by piece, so that the whole text is
// never built in memory here.
class TestHostileWindow : public QObject {
    Q_OBJECT

private slots:
    void shownAsWritten_data();
    void shownAsWritten();
    void everyHighByteDecodes();
    void tenThousandSemicolons();
    void oddFiles_data();
    void oddFiles();
    void longCaptions_data();
    void longCaptions();
    void hugeTexts();
};

void TestHostileWindow::shownAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup") << QByteArray("<b>x</b>") << u"<b>x</b>"_s;
    // The three semicolons also separate abilities, so the abilities text expected for this row
    // has four lines.
    QTest::newRow("entities") << QByteArray("&lt;i&gt; &amp;") << u"&lt;i&gt; &amp;"_s;
    // These would be altered if a caption were used as a pattern for QString::arg().
    QTest::newRow("format markers") << QByteArray("%1 %2%L1 %%") << u"%1 %2%L1 %%"_s;
    QTest::newRow("tab") << QByteArray("a\tb") << u"a\tb"_s;
    QTest::newRow("ampersand") << QByteArray("Fish & Chips") << u"Fish & Chips"_s;
    QTest::newRow("Windows-1252") << QByteArray("\x80\x99\x9F\xE9\xFF") << u"\u20AC\u2122\u0178\u00E9\u00FF"_s;
    QTest::newRow("valid UTF-8") << QByteArray("\xC3\x86r\xC3\xB8") << u"\u00C6r\u00F8"_s;
    // C3 A9 alone would be a valid UTF-8 character, but the final E9 lacks its continuation bytes,
    // so all three bytes are read as Windows-1252.
    QTest::newRow("invalid UTF-8, whole text as Windows-1252") << QByteArray("\xC3\xA9\xE9") << u"\u00C3\u00A9\u00E9"_s;
    // The length is given because a constructor without it would stop at the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void TestHostileWindow::shownAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const Window window(oneText(bytes.toStdString(), bytes.toStdString()));
    frmMain& w = *window.w;

    QCOMPARE(w.chkStat[0]->text(), shown);
    QCOMPARE(w.optCiv[0]->text(), shown);
    pick(w, 0);
    verifyPicked(w, 0, evenItems);
    // With automatic format detection, a label could take the markup row for rich text and hide
    // its tags.
    QCOMPARE(w.lblSkills->textFormat(), Qt::PlainText);
    // Each ";" starts a line of its own.
    QCOMPARE(w.lblSkills->text(), u"= "_s + QString(shown).replace(u';', u"\n= "_s));
    // Grabbing renders the window, so painting these texts is exercised too.
    QVERIFY(!w.grab().isNull());
}

void TestHostileWindow::everyHighByteDecodes()
{
    // The bytes 80 to FF in order. The first is a continuation byte with no lead, so the text is
    // invalid UTF-8 and decodes as Windows-1252, one character per byte.
    std::string high;
    for (int c = 128; c < 256; ++c)
        high += char(c);
    const Window window(oneText(high, high + ";" + high));
    frmMain& w = *window.w;

    const QString name = w.optCiv[0]->text();
    QCOMPARE(name.size(), 128);
    QVERIFY(!name.contains(QChar::ReplacementCharacter));
    QCOMPARE(name.front(), QChar(0x20AC));
    // From A0 up, Windows-1252 has the code points of Latin-1, so each character equals its byte;
    // byte A0 is at index 32. Below that the two differ, hence the separate check of 80 as the
    // euro sign.
    for (int c = 0xA0; c < 256; ++c)
        QCOMPARE(name[c - 128], QChar(c));
    pick(w, 0);
    verifyPicked(w, 0, evenItems);
    QCOMPARE(w.lblSkills->text(), u"= "_s + name + u"\n= "_s + name);
}

void TestHostileWindow::tenThousandSemicolons()
{
    // 10,000 separators make 10,001 empty abilities, each shown as the bare lead "= ".
    const Window window(oneText("Many", std::string(10000, ';')));
    frmMain& w = *window.w;

    pick(w, 0);
    verifyPicked(w, 0, evenItems);
    // The box gets the start of the 10,001 lines, far more than it shows.
    const QString whole = (u"= "_s + u"\n= "_s.repeated(10000));
    const QString shown = w.lblSkills->text();
    QVERIFY2(whole.startsWith(shown), qPrintable(shown.left(40)));
    // An empty label would pass the check above as well, so this sets a floor on how much must be
    // shown.
    QVERIFY2(shown.count(u'\n') >= 1000, qPrintable(QString::number(shown.count(u'\n'))));
    QVERIFY(!w.grab().isNull());

    // Away and back again.
    pick(w, 1);
    QCOMPARE(w.lblSkills->text(), u"= Plain"_s);
    pick(w, 0);
    QCOMPARE(w.lblSkills->text(), shown);
}

void TestHostileWindow::oddFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sample"); // the fixture's sample, in whatever line ends
    const std::string sample = testdata::allCivs().text();
    auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
    QTest::newRow("only line ends") << bytes(std::string(1000, '\n') + "\r\n\r\r") << false;
    QTest::newRow("only NUL bytes") << QByteArray(4096, '\0') << false;
    QTest::newRow("CR line ends") << bytes(withLineEnds(sample, {"\r"})) << true;
    QTest::newRow("LF line ends") << bytes(withLineEnds(sample, {"\n"})) << true;
    QTest::newRow("mixed line ends") << bytes(withLineEnds(sample, {"\r", "\n", "\r\n"})) << true;
    std::string tail;
    for (int n = 0; n < 1'000'000; ++n)
        tail += "\r\n";
    QTest::newRow("a million empty lines") << bytes(sample + tail) << true;
}

void TestHostileWindow::oddFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sample);
    const Window window(bytes.toStdString());
    frmMain& w = *window.w;

    if (sample) {
        QCOMPARE(w.chkStat[64]->text(), u"Item64"_s);
        QCOMPARE(w.optCiv[15]->text(), u"Civ15"_s);
        pick(w, 15);
        QVERIFY(w.optCiv[15]->isChecked());
        QCOMPARE(w.chkStat[0]->isChecked(), false); // (0 + 15) % 5 == 0
        // (1 + 15) % 5 is 1, so this item is present.
        QCOMPARE(w.chkStat[1]->isChecked(), true);
        QCOMPARE(w.lblSkills->text(), u"= Skill15a\n= Skill15b"_s);
    } else {
        for (int c = 0; c < civdata::CivCount; ++c)
            QCOMPARE(w.optCiv[c]->text(), QString());
        // No line: every box shown checked, the abilities text the lone lead.
        pick(w, 3);
        verifyPicked(w, 3, everything);
        QCOMPARE(w.lblSkills->text(), u"= "_s);
    }
}

// A caption gets the first 1,024 bytes of a longer name, judged as the start
// of a text: a UTF-8 character cut in two at the end is left out.
void TestHostileWindow::longCaptions_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    const QString ae(QChar(0xC6));
    // 256 times 4 bytes is exactly 1,024.
    QTest::newRow("ASCII") << QByteArray("Wyrm").repeated(1000) << u"Wyrm"_s.repeated(256);
    // One byte and 511 pairs make 1,023, so byte 1,024 is the first half of a character and is
    // dropped.
    QTest::newRow("UTF-8, the cut inside a character")
        << QByteArray("x") + QByteArray("\xC3\x86").repeated(1000) << u"x"_s + ae.repeated(511);
    QTest::newRow("UTF-8, the cut between characters") << QByteArray("\xC3\x86").repeated(1000) << ae.repeated(512);
    // The FF comes after 1,200 bytes, past the cut, so it has no say in how the caption is
    // decoded.
    QTest::newRow("UTF-8 up to the cut, invalid after it")
        << QByteArray("\xC3\x86").repeated(600) + "\xFF" << ae.repeated(512);
    QTest::newRow("Windows-1252") << QByteArray("\xE9").repeated(2000) << QString(QChar(0xE9)).repeated(1024);
    // Not cut, so judged whole: invalid UTF-8, and so Windows-1252.
    QTest::newRow("1,024 bytes, whole") << QByteArray("\xC3\x86").repeated(511) + "\xC3" + "z"
                                        << u"\u00C3\u2020"_s.repeated(511) + u"\u00C3z"_s;
}

void TestHostileWindow::longCaptions()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const Window window(oneText(name.toStdString(), "Plain"));
    frmMain& w = *window.w;

    QCOMPARE(w.chkStat[0]->text(), shown);
    QCOMPARE(w.optCiv[0]->text(), shown);
    pick(w, 0);
    verifyPicked(w, 0, evenItems);
    QVERIFY(!w.grab().isNull());
}

// Texts that crashed Qt's text layout when handed over whole: a 300 MiB
// item name, and 300 MiB of abilities. The window shows their start.
void TestHostileWindow::hugeTexts()
{
    constexpr qsizetype Huge = qsizetype(300) << 20;
    const QByteArray unit = "Ember;";
    QTemporaryDir dir;
    {
        // The inner scope closes the file, and so flushes it, before the window reads it.
        QFile file(dir.filePath(u"data.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One block is 4 times 2^18 bytes, 1 MiB, so 300 writes give the full size.
        const QByteArray block = QByteArray("Wyrm").repeated(1 << 18);
        for (qsizetype n = 0; n < Huge / block.size(); ++n)
            file.write(block);
        file.write(",Pike\r\nOrsk,");
        // The comma after the last 0 also opens the abilities field that follows.
        file.write(QByteArray("0,").repeated(civdata::TechCount));
        file.write("Small\r\nHoard,");
        file.write(QByteArray("1,").repeated(civdata::TechCount));
        // 6 times 2^18 bytes is 1.5 MiB; 200 of these make exactly 300 MiB, with no remainder lost
        // in the division.
        const QByteArray skills = unit.repeated(1 << 18);
        for (qsizetype n = 0; n < Huge / skills.size(); ++n)
            QVERIFY(file.write(skills) == skills.size());
        QVERIFY(file.write("\r\n") == 2);
    }
    ensureApplicationLook();
    // Declared after dir, the window is destroyed before the folder is removed.
    frmMain w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.chkStat[0]->text(), u"Wyrm"_s.repeated(256));
    QCOMPARE(w.chkStat[1]->text(), u"Pike"_s);
    QVERIFY(!w.grab().isNull());

    pick(w, 1);
    verifyPicked(w, 1, everything);
    // 4,096 bytes of "= Ember\r\n= Ember...", their line ends as the label takes them.
    const QString lines = (u"= "_s + u"Ember\r\n= "_s.repeated(4096 / 9 + 1)).left(4096).replace(u"\r\n"_s, u"\n"_s);
    QCOMPARE(w.lblSkills->text(), lines);
    QVERIFY(!w.grab().isNull());
    pick(w, 0);
    QCOMPARE(w.lblSkills->text(), u"= Small"_s);
    // Coming back from the short text must give the same cut again.
    pick(w, 1);
    QCOMPARE(w.lblSkills->text(), lines);
}

QTEST_MAIN(TestHostileWindow)
#include "test_hostile_window.moc"
