// SPDX-License-Identifier: MIT
// velmora-civs-query as a user runs it, on real files: each question, plain
// and as JSON read back with Qt's parser, held to the window's rules on the
// same file; every exit status; what a terminal is given.
#include "command.h"

#include <answer.h>
#include <check.h>
#include <civdata.h>
#include <query.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using command::Outcome;
using namespace civdata;
namespace fs = std::filesystem;

namespace {

// Expected answers come from the civdata library, called in the test process on the file the
// command is given. The command runs as a separate program, so only its output, its error text and
// its exit status can be compared.
class Query : public command::Runner {
protected:
    Outcome query(const std::vector<std::string>& args, const command::Options& options = {}) const
    {
        return run(VELMORA_QUERY, args, options);
    }
    // Takes args by value because --file and the sample go in front of them. The question and its
    // options follow, so a test can still put --json before or after the question.
    Outcome onSample(std::vector<std::string> args, const command::Options& options = {}) const
    {
        args.insert(args.begin(), {"--file", VELMORA_SAMPLE});
        return query(args, options);
    }

    // The sample with every line after the first changed by edit.
    std::string sampleWith(const std::function<void(std::string& line)>& edit) const
    {
        const std::string bytes = command::readWhole(VELMORA_SAMPLE);
        std::string out;
        // Where the last line has no newline, find gives npos and end is clamped to the size. That
        // line is still edited, and from then passes the size and ends the loop.
        for (std::size_t from = 0; from < bytes.size();) {
            const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
            std::string line = bytes.substr(from, end - from);
            // The first line holds the item names, so edit sees only civilization lines and may
            // count on a name, a comma and flags.
            if (from != 0)
                edit(line);
            // The newline is put back only where there was one, so a copy ends just as the sample
            // does. Tests that append a line rely on this for its line number.
            out += line + (end < bytes.size() ? "\n" : "");
            from = end + 1;
        }
        return out;
    }

    // GoogleTest builds a new fixture for each test, so the table is loaded afresh every time.
    // Index 0 is the first civilization line; the numbers in JSON start at 1.
    const CivTable m_sample = LoadCivTable(DataFile(VELMORA_SAMPLE));
};

// The checks here do not stop the test. Output that does not parse gives an empty object, and the
// lookups that follow then fail their own comparisons instead of crashing.
QJsonObject parsed(const std::string& out)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << out;
    // The first newline must also be the last byte, which rules out indented JSON, a second
    // document and a missing line end.
    EXPECT_TRUE(out.ends_with("}\n") && out.find('\n') == out.size() - 1) << "not one document on one line: " << out;
    return document.object();
}

// A value that is missing or is not a string becomes an empty string here, so a wrong key shows up
// as a failed comparison.
std::string text(const QJsonValue& value)
{
    return value.toString().toStdString();
}

// The numbers, from 1, of the JSON objects in array.
std::vector<int> numbers(const QJsonValue& array)
{
    std::vector<int> list;
    // An object without a number counts as 0. numbersWhere never yields 0, so such an object
    // cannot pass unnoticed.
    for (const QJsonValue object : array.toArray())
        list.push_back(object[u"number"].toInt());
    return list;
}

// Bridges the two ways of counting: keep is asked about indices from 0, and the list holds numbers
// from 1. With a count of 4 and a keep that accepts 0 and 2, the result is 1, 3. The list is
// ascending, so comparing with it checks the order as well.
template <typename Keep>
std::vector<int> numbersWhere(int count, Keep keep)
{
    std::vector<int> list;
    for (int at = 0; at < count; ++at) {
        if (keep(at))
            list.push_back(at + 1);
    }
    return list;
}

} // namespace

// Plain answers are compared byte for byte, so a change in spacing or line ends fails as surely as
// a wrong item.
TEST_F(Query, EachQuestionAnswersAsTheWindowDoes)
{
    for (int c = 0; c < CivCount; ++c) {
        SCOPED_TRACE(m_sample.CivNames[c]);
        const Outcome r = onSample({"civ", m_sample.CivNames[c]});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, civAnswer(m_sample, c));
    }

    ItemSet ticked{};
    // These are indices from 0, and they must stay in step with the words given to the command
    // below. If the sample's items are reordered, both have to change.
    ticked[1] = ticked[25] = ticked[44] = true; // Pikeman, Skiff, Waterwheel
    CivSet found{};
    for (int c = 0; c < CivCount; ++c)
        found[c] = CivMatches(m_sample, c, ticked);
    // The words differ on purpose: a full name, one in lower case and only the start of one. All
    // three must lead to the items ticked above.
    const Outcome has = onSample({"has", "Pikeman", "skiff", "water"});
    EXPECT_EQ(has.out, matchAnswer(m_sample, ticked, found));
    EXPECT_EQ(has.status, 0);

    const Outcome diff = onSample({"diff", "Aldreni", "Brevanne"});
    // Written out in full instead of taken from diffAnswer, so a change of layout in the library
    // fails here even though the command would still agree with the library.
    EXPECT_EQ(diff.out,
              "Only Aldreni has:\n"
              "  Infantry       Stonehelm\n"
              "  Calvary        Iron Lance\n"
              "  Siege Weapons  Siege Tower\n"
              "  Technologies   Plate Armor, Deep Mines\n"
              "Only Brevanne has:\n"
              "  Archers        Horse Bow\n"
              "  Calvary        Stormcharger\n"
              "  Technologies   Fire Oil\n");
    EXPECT_EQ(diff.status, 0);

    std::string civs, items;
    for (int c = 0; c < CivCount; ++c)
        civs += m_sample.CivNames[c] + '\n';
    for (int t = 0; t < TechCount; ++t)
        items += m_sample.TechNames[t] + '\n';
    EXPECT_EQ(onSample({"list", "civs"}).out, civs);
    EXPECT_EQ(onSample({"list", "items"}).out, items);
}

TEST_F(Query, JsonAnswersReadBackToTheWindowsRules)
{
    for (int c = 0; c < CivCount; ++c) {
        SCOPED_TRACE(m_sample.CivNames[c]);
        const QJsonObject civ = parsed(onSample({"--json", "civ", m_sample.CivNames[c]}).out);
        EXPECT_EQ(civ[u"civilization"][u"number"].toInt(), c + 1);
        EXPECT_EQ(text(civ[u"civilization"][u"name"]), m_sample.CivNames[c]);
        // Taken with the next check, this splits the items in two: each one must be in has or in
        // lacks, never in both, and in item order.
        EXPECT_EQ(numbers(civ[u"has"]), numbersWhere(TechCount, [&](int t) { return TechShown(m_sample, c, t); }));
        EXPECT_EQ(numbers(civ[u"lacks"]), numbersWhere(TechCount, [&](int t) { return !TechShown(m_sample, c, t); }));
        std::vector<std::string> abilities;
        for (const QJsonValue ability : civ[u"abilities"].toArray())
            abilities.push_back(text(ability));
        std::string box = SkillsText(m_sample, c);
        // SkillsText separates lines with a carriage return and a newline. They are reduced to a
        // newline so the text can be compared with the one joined below.
        for (std::size_t at; (at = box.find("\r\n")) != std::string::npos;)
            box.replace(at, 2, "\n");
        // Rebuilds the window's text from the JSON list: abilities A and B become "= A", a newline
        // and "= B". With no abilities it stays empty, and the window's text must be empty too.
        std::string joined;
        for (const std::string& ability : abilities)
            joined += (joined.empty() ? "= " : "\n= ") + ability;
        EXPECT_EQ(joined, box);
        // The lists above compare numbers only. This ties a name to its number, going back from
        // 1-based to 0-based, and so needs every civilization in the sample to have at least one
        // item.
        const QJsonObject firstItem = civ[u"has"].toArray().first().toObject();
        EXPECT_EQ(text(firstItem[u"name"]), m_sample.TechNames[std::size_t(firstItem[u"number"].toInt() - 1)]);
    }

    // Every pair of items: the civilizations that Match lights up.
    for (int a = 0; a < TechCount; a += 7) {
        // Each pair starts a process, so only some are run: a goes up by seven and b by five from
        // a + 1, which pairs 0 with 1, 6, 11 and so on. As b is always above a, no pair comes
        // twice and the expected numbers are in ascending order.
        for (int b = a + 1; b < TechCount; b += 5) {
            ItemSet ticked{};
            ticked[a] = ticked[b] = true;
            const Outcome r = onSample({"-j", "has", m_sample.TechNames[a], m_sample.TechNames[b]});
            const QJsonObject has = parsed(r.out);
            const std::vector<int> expected = numbersWhere(CivCount,
                                                           [&](int c) { return CivMatches(m_sample, c, ticked); });
            EXPECT_EQ(numbers(has[u"items"]), (std::vector<int>{a + 1, b + 1}));
            EXPECT_EQ(numbers(has[u"civilizations"]), expected) << a << ' ' << b;
            // Finding no civilization is status 1, yet a whole JSON document is still printed,
            // since parsed has already accepted it.
            EXPECT_EQ(r.status, expected.empty() ? 1 : 0);
        }
    }

    const QJsonObject diff = parsed(onSample({"--json", "diff", "Caldmeri", "Dunvari"}).out);
    EXPECT_EQ(text(diff[u"first"][u"name"]), "Caldmeri");
    EXPECT_EQ(text(diff[u"second"][u"name"]), "Dunvari");
    // Indices 2 and 3 are Caldmeri and Dunvari, the third and fourth civilization lines of the
    // sample. They must match the names asked for above.
    EXPECT_EQ(numbers(diff[u"onlyFirst"]),
              numbersWhere(TechCount, [&](int t) { return TechShown(m_sample, 2, t) && !TechShown(m_sample, 3, t); }));
    EXPECT_EQ(numbers(diff[u"onlySecond"]),
              numbersWhere(TechCount, [&](int t) { return TechShown(m_sample, 3, t) && !TechShown(m_sample, 2, t); }));

    const QJsonObject civs = parsed(onSample({"--json", "list", "civs"}).out);
    EXPECT_EQ(numbers(civs[u"civilizations"]), numbersWhere(CivCount, [](int) { return true; }));
    // Here --json comes after the question, where the calls above put it before.
    const QJsonArray items = parsed(onSample({"list", "items", "--json"}).out)[u"items"].toArray();
    // Stops the test on a wrong count, because the loop below indexes the array by item.
    ASSERT_EQ(items.size(), TechCount);
    for (std::size_t k = 0; k < Categories.size(); ++k) {
        // A category covers the items from first up to, but not including, categoryEnd. Each item
        // must carry the heading of the range it falls in.
        for (int t = Categories[k].first; t < categoryEnd(k); ++t) {
            EXPECT_EQ(text(items[t][u"category"]), Categories[k].heading);
            EXPECT_EQ(text(items[t][u"name"]), m_sample.TechNames[t]);
        }
    }
}

TEST_F(Query, EveryExitStatus)
{
    // The character after a line's first comma is its first flag, which belongs to Levy Spear.
    // With it set to 0 on every line, no civilization has that item.
    const std::string noLevySpear = write("no-levy-spear.txt",
                                          sampleWith([](std::string& line) { line[line.find(',') + 1] = '0'; }));
    // The sample has one line of item names and sixteen civilizations, so the added line is the
    // eighteenth. That is where the 18:1 in the expected error comes from.
    const std::string seventeen = write("seventeen.txt", command::readWhole(VELMORA_SAMPLE) + "Extra,1,0\n");
    const std::string missing = (m_dir / "missing.txt").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 0 is an answer, 1 is a question that was understood but matched no civilization, and
    // 2 is one that could not be answered. Misspelt, unknown and ambiguous names each have their
    // own wording, and only a close or ambiguous one gets suggestions.
    const std::vector<Case> cases{
        {{"--file", VELMORA_SAMPLE, "civ", "ald"}, 0, ""},
        {{"--file=" + noLevySpear, "has", "Levy Spear"}, 1, ""},
        {{"--file", VELMORA_SAMPLE, "civ", "Xyzzy"},
         2,
         "velmora-civs-query: no civilization 'Xyzzy'; 'velmora-civs-query list civs' names them all\n"},
        {{"--file", VELMORA_SAMPLE, "civ", "Aldrnei"},
         2,
         "velmora-civs-query: no civilization 'Aldrnei'; did you mean Aldreni?\n"},
        {{"--file", VELMORA_SAMPLE, "has", "Pikeman", "fire"},
         2,
         "velmora-civs-query: 'fire' fits more than one item; did you mean Fire Archer, Fire Raft, Fire Oil?\n"},
        {{"--file", VELMORA_SAMPLE, "diff", "Aldreni", "Vale"},
         2,
         "velmora-civs-query: no civilization 'Vale'; 'velmora-civs-query list civs' names them all\n"},
        {{"--file", missing, "civ", "Aldreni"}, 2, "velmora-civs-query: " + missing + ": no such file\n"},
        {{"--file", "/dev/zero", "list", "civs"}, 2, "velmora-civs-query: /dev/zero: not a regular file or stream\n"},
        {{"--file", seventeen, "list", "civs"},
         2,
         "velmora-civs-query: " + seventeen + ":18:1: more than 16 civilization lines (only 16 fit).\n"},
    };
    for (const Case& c : cases) {
        std::string all;
        for (const std::string& arg : c.args)
            all += arg + ' ';
        SCOPED_TRACE(all);
        const Outcome r = query(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // Output is empty exactly when the status is 2: a failed question prints nothing to
        // standard output, while status 1 still comes with an answer.
        EXPECT_EQ(r.out.empty(), c.status == 2) << r.out;
    }
    // Standard input that never ends is refused as such a file is.
    command::Options endless;
    endless.in = "/dev/zero";
    const Outcome zero = query({"--file", "-", "list", "civs"}, endless);
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.err, "velmora-civs-query: (standard input): not a regular file or stream\n");
}

TEST_F(Query, AfterTwoDashesAWordIsAName)
{
    // Only the seven letters of the name are replaced. The comma and the flags after it stay, so
    // the file remains well formed.
    const std::string file = write("dash.txt", sampleWith([](std::string& line) {
                                       if (line.starts_with("Aldreni,"))
                                           line.replace(0, 7, "-Aldreni");
                                   }));
    // Without the two dashes, -ald would be read as a group of short options.
    const Outcome r = query({"--file", file, "civ", "--", "-ald"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("-Aldreni\n")) << r.out;
}

// Names are shown as the window shows them, decoded; on a terminal nothing
// of the file may act on it, while a pipe gets the names as they are.
TEST_F(Query, ATerminalGetsNamesEscaped)
{
    // The first name carries an escape sequence, a right-to-left override and an accented letter
    // in UTF-8. The second has a single byte that is not valid UTF-8, so it tests decoding and not
    // escaping.
    const std::string file = write("odd.txt", sampleWith([](std::string& line) {
                                       if (line.starts_with("Aldreni,"))
                                           line.replace(0, 7, "Ald\x1b[31m\xe2\x80\xaeR\xc3\xa9ni");
                                       else if (line.starts_with("Brevanne,"))
                                           line.replace(0, 8, "Br\xe9vanne"); // Windows-1252
                                   }));
    command::Options terminal;
    terminal.terminal = true;
    const Outcome onTerminal = query({"--file", file, "list", "civs"}, terminal);
    EXPECT_EQ(onTerminal.status, 0);
    // Only the control character and the override are escaped. Accented letters stay as they are,
    // and the Windows-1252 byte comes out as UTF-8, on a terminal and in a pipe alike.
    EXPECT_TRUE(onTerminal.out.starts_with("Ald\\x1b[31m\\u202eR\xc3\xa9ni\nBr\xc3\xa9vanne\n")) << onTerminal.out;

    const Outcome piped = query({"--file", file, "list", "civs"});
    EXPECT_TRUE(piped.out.starts_with("Ald\x1b[31m\xe2\x80\xaeR\xc3\xa9ni\nBr\xc3\xa9vanne\n")) << piped.out;

    // JSON escapes them wherever it goes, and reads back to the same name.
    for (const command::Options& options : {terminal, command::Options{}}) {
        const Outcome json = query({"--file", file, "--json", "civ", "ald"}, options);
        // The expected text is a raw string, so its backslashes must really be in the output.
        EXPECT_NE(json.out.find(R"("name":"Ald\u001b[31m\u202eR)"), std::string::npos) << json.out;
        EXPECT_EQ(text(parsed(json.out)[u"civilization"][u"name"]), "Ald\x1b[31m\xe2\x80\xaeR\xc3\xa9ni");
    }
}

// For a script: the names alone, one a line, escaped on a terminal; nothing
// and status 1 where Match finds none.
TEST_F(Query, NamesForScripts)
{
    const std::string noLevySpear = write("no-levy-spear.txt",
                                          sampleWith([](std::string& line) { line[line.find(',') + 1] = '0'; }));
    const Outcome none = query({"--names", "--file", noLevySpear, "has", "Levy Spear"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.status, 1);

    const std::string odd = write("odd.txt", sampleWith([](std::string& line) {
                                      if (line.starts_with("Dunvari,"))
                                          line.replace(0, 7, "Dun\x1b[2Jvari");
                                  }));
    command::Options terminal;
    terminal.terminal = true;
    // -nf is two options in one word: n takes no value, and f takes the next argument as its file.
    const Outcome shown = query({"-nf", odd, "has", "horse bow", "dune"}, terminal);
    // Only the escape byte is replaced. The [2J after it is plain text once that byte is gone.
    EXPECT_EQ(shown.out, "Dun\\x1b[2Jvari\nGaltari\nSarrowin\n");
    EXPECT_EQ(shown.status, 0);
}

// Installed, the command is a link in bin/ to the program beside data.txt,
// itself a link to the file to edit in another folder: that one is named.
TEST_F(Query, WithoutAFileItReadsTheDataTxtBesideTheProgram)
{
    const std::string link = install(VELMORA_QUERY);
    fs::copy_file(VELMORA_SAMPLE, installedData());

    // No --file is given, so the data must be found from the program's place, even though it is
    // started through a link.
    const Outcome r = run(link, {"civ", "Tessavar"});
    EXPECT_EQ(r.out, civAnswer(m_sample, 15));
    EXPECT_EQ(r.status, 0);

    fs::remove(installedData());
    const Outcome missing = run(link, {"civ", "Tessavar"});
    EXPECT_EQ(missing.err, "velmora-civs-query: " + installedData() + ": no such file\n");
    EXPECT_EQ(missing.status, 2);

    const fs::path etc = m_dir / "etc";
    fs::create_directory(etc);
    // The folder is resolved first because the error is expected to name the resolved path. If the
    // scratch folder were itself reached through a link, the plain path would not match.
    const std::string edited = (fs::canonical(etc) / "data.txt").string();
    // The link is made before the file it points to exists, which a symbolic link allows.
    fs::create_symlink(edited, installedData());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // command started next reads the whole file.
    std::ofstream(edited, std::ios::binary) << command::readWhole(VELMORA_SAMPLE) << "Extra,1\n";
    EXPECT_EQ(run(link, {"civ", "Tessavar"}).err,
              "velmora-civs-query: " + edited + ":18:1: more than 16 civilization lines (only 16 fit).\n");
}

// The shapes of GNU tools' command lines, each giving the answer it asks for.
TEST_F(Query, ReadsCommandLinesAsGnuToolsDo)
{
    const std::string sample = VELMORA_SAMPLE;
    const std::string aldreni = civAnswer(m_sample, 0), json = civJson(m_sample, 0);
    std::string civs;
    for (const std::string& name : m_sample.CivNames)
        civs += name + '\n';
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string in = {}; // standard input
    };
    // Where --file is repeated the last one counts: the nonexistent file in the middle must cause
    // no error. The case with "-" names its file in the third field, which becomes standard input.
    const std::vector<Case> cases{
        {{"-f", sample, "civ", "ald"}, aldreni},
        {{"-f" + sample, "civ", "ald"}, aldreni},
        {{"--fi=" + sample, "civ", "ald"}, aldreni},
        {{"--file", sample, "--file", "/nonexistent", "--file", sample, "civ", "ald"}, aldreni},
        {{"-jf", sample, "civ", "ald"}, json},
        {{"civ", "ald", "--js", "-f", sample}, json},
        {{"-f", "-", "civ", "ald"}, aldreni, sample},
        {{"-nf", sample, "has", "horse bow", "dune"}, "Dunvari\nGaltari\nSarrowin\n"},
        {{"-f", sample, "--names", "list", "civs"}, civs},
        {{"-f", sample, "diff", "ald", "Aldreni"}, "Both are Aldreni: nothing differs\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        command::Options options;
        options.in = c.in;
        const Outcome r = query(c.args, options);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// A file the check finds mistakes in is answered from as the window shows
// it, with one line that says so.
TEST_F(Query, SaysWhenTheFileHasMistakes)
{
    const std::string commaMissing = write("comma.txt", sampleWith([](std::string& line) {
                                               // Removes the comma after the first flag that is 1,
                                               // so ",1,0" becomes ",10" and two flags run
                                               // together.
                                               if (line.starts_with("Brevanne,"))
                                                   line.erase(line.find(",1,") + 2, 1);
                                           }));
    const std::string twoKinds = write("kinds.txt", sampleWith([](std::string& line) {
                                           // The two edits fall on different lines, which gives
                                           // the file one mistake of each kind and lets the
                                           // message be checked with both counts.
                                           if (line.starts_with("Brevanne,"))
                                               line[line.find(',') + 1] = 'l';
                                           if (line.starts_with("Caldmeri,"))
                                               line.insert(line.find(';'), ";"); // an empty ability
                                       }));
    // Brevanne's flags are not read: every box shows ticked, and Match passes it by.
    const CivTable broken = LoadCivTable(DataFile(commaMissing));
    ItemSet horseBow{};
    horseBow[std::size_t(std::find(broken.TechNames.begin(), broken.TechNames.end(), "Horse Bow")
                         - broken.TechNames.begin())] = true;
    CivSet found{};
    for (int c = 0; c < CivCount; ++c)
        found[c] = CivMatches(broken, c, horseBow);
    // Brevanne has Horse Bow in the unchanged sample, so this makes sure that the missing comma
    // really changed the result before the command is held to it.
    ASSERT_FALSE(found[1]);
    struct Case {
        std::vector<std::string> args;
        std::string found;
        std::optional<std::string> out;
        std::string in = {}; // standard input
    };
    // Where the third field is empty, only the message and the status are checked, not the answer.
    const std::vector<Case> cases{
        {{"-f", commaMissing, "civ", "Brevanne"}, commaMissing + " has 1 error", civAnswer(broken, 1)},
        {{"-f", commaMissing, "has", "Horse Bow"}, commaMissing + " has 1 error", matchAnswer(broken, horseBow, found)},
        {{"-f", twoKinds, "list", "civs"}, twoKinds + " has 1 error and 1 warning", {}},
        {{"-f", "-", "list", "items"}, "(standard input) has 1 error", {}, commaMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        command::Options options;
        options.in = c.in;
        const Outcome r = query(c.args, options);
        EXPECT_EQ(r.err,
                  "velmora-civs-query: " + c.found + "; answers follow the window's rules; see velmora-civs-check\n");
        if (c.out) {
            EXPECT_EQ(r.out, *c.out);
        }
        EXPECT_EQ(r.status, 0);
    }
}

// Names and texts far longer than anything shows of them: the command,
// which keeps only what it shows, answers byte for byte as the whole table
// does, plain and as JSON.
TEST_F(Query, LongNamesAndTextsAnswerAsTheWholeTable)
{
    const std::string longName = std::string(20000, 'N') + "\xc3\xa9";
    // The three-byte letter takes up bytes 1023 to 1025, so a cut after 1024 bytes would fall
    // inside it.
    const std::string cutLetter = std::string(1023, 'x') + "\xe2\x82\xac" + std::string(30000, 'y');
    std::string longSkills;
    for (int n = 0; n < 3000; ++n)
        longSkills += "Walks the salt roads \xc3\xa9 unseen " + std::to_string(n) + ';';
    const std::string file = write("long.txt", sampleWith([&](std::string& line) {
                                       if (line.starts_with("Aldreni,"))
                                           line.replace(0, 7, longName);
                                       else if (line.starts_with("Brevanne,"))
                                           line.replace(0, 8, cutLetter);
                                       const std::size_t skills = line.find(';');
                                       if (skills != std::string::npos && line.starts_with("Caldmeri,"))
                                           line.insert(skills, longSkills + "\xff" + longSkills);
                                   }));
    const CivTable table = LoadCivTable(DataFile(file));
    // The comparison proves something only if the table holds far more text than the command
    // keeps, so the test stops here if it does not.
    ASSERT_GT(table.strSkills[2].size(), 10 * KeptBytes);

    ItemSet ticked{};
    ticked[0] = ticked[9] = true;
    CivSet found{};
    for (int c = 0; c < CivCount; ++c)
        found[c] = CivMatches(table, c, ticked);
    // The labels serve both as the expected lists and as the words typed, so each very long name
    // must also be found again by its label.
    const std::vector<std::string> labels = civLabels(table);
    const std::vector<std::string> items = itemLabels(table);
    std::string civs, itemList;
    for (const std::string& label : labels)
        civs += label + '\n';
    for (const std::string& label : items)
        itemList += label + '\n';
    std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"has", items[0], items[9]}, matchAnswer(table, ticked, found)},
        {{"--json", "has", items[0], items[9]}, matchJson(table, ticked, found)},
        {{"diff", labels[0], labels[2]}, diffAnswer(table, 0, 2)},
        {{"--json", "diff", labels[1], labels[2]}, diffJson(table, 1, 2)},
        {{"list", "civs"}, civs},
        {{"list", "items"}, itemList},
        {{"--json", "list", "civs"}, civsJson(table)},
    };
    // The three civilizations whose lines were changed above, each asked for in plain text and in
    // JSON.
    for (int c = 0; c < 3; ++c) {
        cases.push_back({{"civ", labels[std::size_t(c)]}, civAnswer(table, c)});
        cases.push_back({{"--json", "civ", labels[std::size_t(c)]}, civJson(table, c)});
    }
    for (auto& [args, want] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args).substr(0, 200));
        // The file is added here rather than in every case, which is why the list of cases is not
        // const.
        args.insert(args.begin(), {"--file", file});
        const Outcome r = query(args);
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Query, NamesMatchWithAccentsIgnored)
{
    const std::string file = write("accents.txt", sampleWith([](std::string& line) {
                                       if (line.starts_with("Aldreni,"))
                                           line.replace(0, 7, "\xc3\x89lan \xc3\x9cmlaut");
                                   }));
    const CivTable table = LoadCivTable(DataFile(file));
    // Accents and case are ignored on both sides: plain letters find accented ones, and an accent
    // may be typed or left out. The start of the name is enough.
    for (const std::string typed : {"elan umlaut", "ELAN", "\xc3\xa9lan", "Elan \xc3\x9cm"}) {
        SCOPED_TRACE(typed);
        const Outcome r = query({"-f", file, "civ", typed});
        EXPECT_EQ(r.out, civAnswer(table, 0));
        EXPECT_EQ(r.status, 0);
    }
    // A word from the middle of a name is not accepted as that name, but it is enough for a
    // suggestion.
    EXPECT_EQ(query({"-f", file, "civ", "umlaut"}).err,
              "velmora-civs-query: no civilization 'umlaut'; did you mean \xc3\x89lan \xc3\x9cmlaut?\n");
}

TEST_F(Query, AnswersThatCannotBeWrittenAreNoSuccess)
{
    // Each question can be answered from the sample, so only the writing can go wrong. Plain text,
    // JSON and bare names are all covered.
    expectWriteFailures(VELMORA_QUERY,
                        {
                            {{"--file", VELMORA_SAMPLE, "civ", "Aldreni"}, "the answer"},
                            {{"--file", VELMORA_SAMPLE, "--json", "list", "items"}, "the answer"},
                            {{"--file", VELMORA_SAMPLE, "--names", "has", "Pikeman"}, "the answer"},
                        });
}
