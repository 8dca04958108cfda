// SPDX-License-Identifier: MIT
// The command-line parser on a program of its own, with the shapes that
// the three real programs' options cannot show: two long options that
// share a start, a long option without a letter that takes a value.
#include <commandline.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace civdata;

namespace {

// The order counts: helpText lists the options in this order, and the message for the ambiguous
// --f names '--file' before '--format'. A letter of 0 leaves an option only its long form, and an
// empty third field makes it a flag that refuses a value.
constexpr std::array Options{
    cli::Option{'a', "alpha", {}, "one flag"},
    cli::Option{'f', "file", "FILE", "a value"},
    cli::Option{0, "format", "WHAT", "a long value"},
    cli::Option{0, "verbose", {}, "a long flag"},
    cli::Help,
    cli::Version,
};

// The closing 20 is the column where the help test expects the descriptions to start, so changing
// it moves every line of that test's text.
constexpr cli::Program Program{
    "prog", "Usage: prog [OPTION]... [WORD]...\n", "Does little.\n", Options, "Exit status: 0.\n", 20};

// "alpha; file=x | one two": what a command line gives, written out.
std::string written(const cli::CommandLine& line)
{
    std::string text;
    for (const cli::CommandLine::Given& given : line.given) {
        text += (text.empty() ? "" : "; ") + std::string(given.option);
        // An empty value is written like no value at all, so "--file=" gives "file |", not "file=
        // |".
        if (!given.value.empty())
            text += '=' + given.value;
    }
    // The bar is written even when nothing was given, so an empty command line gives " |".
    text += " |";
    for (const std::string& operand : line.operands)
        text += ' ' + operand;
    return text;
}

// The parse of args, or "error: " and what it says is wrong.
std::string parsed(std::vector<std::string> args)
{
    // parse expects the program's name as the first word. It goes in before any pointer is taken,
    // since inserting may move the strings.
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // Taken before the closing null is added, so the check at the end compares just the words.
    const std::vector<char*> before = argv;
    argv.push_back(nullptr);
    std::string result;
    try {
        // args.size() counts "prog" and the words but not the null, as argc does for main.
        result = written(cli::parse(Program, int(args.size()), argv.data()));
    } catch (const cli::UsageError& wrong) {
        result = std::string("error: ") + wrong.what();
    }
    // getopt_long reorders the words; the caller's stay as they were.
    EXPECT_EQ(std::vector<char*>(argv.begin(), argv.end() - 1), before);
    return result;
}

} // namespace

TEST(CommandLine, ReadsTheShapesOfGnuTools)
{
    // The rest of a word after a letter that takes a value is that value: "-afx" is -a and -f with
    // "x". After -f the next word is the value whatever it looks like, even "-" or "--alpha". The
    // first "--" ends the options, so a second one is an operand.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, " |"},
        {{"-a", "-f", "x"}, "alpha; file=x |"},
        {{"-af", "x"}, "alpha; file=x |"},
        {{"-afx"}, "alpha; file=x |"},
        {{"--file=x", "--file", "y"}, "file=x; file=y |"},
        {{"--fi", "x", "--fo=y", "--verb"}, "file=x; format=y; verbose |"},
        {{"--file="}, "file |"},
        {{"one", "-a", "two"}, "alpha | one two"},
        {{"-a", "--", "-f", "--"}, "alpha | -f --"},
        {{"-", "-f", "-"}, "file=- | -"},
        {{"-f", "--alpha"}, "file=--alpha |"},
        {{"--help", "--version"}, "help; version |"},
    };
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(parsed(args), expected) << ::testing::PrintToString(args);
}

TEST(CommandLine, SaysWhatIsWrongAsGnuToolsDo)
{
    // The messages differ in what they quote: an unknown option is quoted with its value
    // ('--bogus=1'), an ambiguous one without it ('--f'), and a shortened one by its full name, so
    // "--fi" is reported as '--file'.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"-x"}, "invalid option -- 'x'"},
        {{"-ax"}, "invalid option -- 'x'"},
        {{"--alpha", "-xa"}, "invalid option -- 'x'"}, // the word before is a long option
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
        {{"--f"}, "option '--f' is ambiguous; possibilities: '--file' '--format'"},
        {{"--f=x"}, "option '--f' is ambiguous; possibilities: '--file' '--format'"},
        {{"--alpha=1"}, "option '--alpha' doesn't allow an argument"},
        {{"--verbose=1"}, "option '--verbose' doesn't allow an argument"},
        {{"-f"}, "option requires an argument -- 'f'"},
        {{"-af"}, "option requires an argument -- 'f'"},
        {{"--file"}, "option '--file' requires an argument"},
        {{"--fi"}, "option '--file' requires an argument"},
        {{"--format"}, "option '--format' requires an argument"},
        {{"word", "--file"}, "option '--file' requires an argument"},
        // Nothing typed reaches the terminal unescaped.
        {{"-\x1b"}, "invalid option -- '\\x1b'"},
        {{"--a\x1b[2J'"}, "unrecognized option '--a\\x1b[2J\\''"},
    };
    for (const auto& [args, message] : cases)
        EXPECT_EQ(parsed(args), "error: " + message) << ::testing::PrintToString(args);
}

TEST(CommandLine, TheLastValueGivenCounts)
{
    // parse takes char*, as main's argv does, hence the casts; the literals themselves must never
    // be written to.
    std::array<char*, 5> argv{const_cast<char*>("prog"), const_cast<char*>("-fone"), const_cast<char*>("-a"),
                              const_cast<char*>("--file=two"), nullptr};
    const cli::CommandLine line = cli::parse(Program, 4, argv.data());
    // Both values stay in the list of given options, as "file=x; file=y" above shows; value()
    // picks the later one.
    EXPECT_EQ(line.value("file"), "two");
    EXPECT_TRUE(line.has("alpha"));
    EXPECT_FALSE(line.has("verbose"));
    EXPECT_EQ(line.value("format"), std::nullopt);
}

TEST(CommandLine, HelpListsEachOptionAtItsColumnOrTwoSpacesPast)
{
    // "      --format WHAT" is 19 characters long, so two spaces put its description at column 21
    // instead of 20. The other lines are short enough to be padded to 20.
    EXPECT_EQ(cli::helpText(Program),
              "Usage: prog [OPTION]... [WORD]...\n"
              "Does little.\n"
              "\n"
              "  -a, --alpha       one flag\n"
              "  -f, --file FILE   a value\n"
              "      --format WHAT  a long value\n"
              "      --verbose     a long flag\n"
              "  -h, --help        show this help\n"
              "      --version     show the version\n"
              "\n"
              "Exit status: 0.\n");
}

TEST(CommandLine, VersionNamesTheCopyrightAndTheLicence)
{
    EXPECT_EQ(cli::versionText("prog", "9.8.7"),
              "prog 9.8.7\n"
              "Copyright (C) 2026 The Velmora Civs developers\n"
              "License MIT: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}
