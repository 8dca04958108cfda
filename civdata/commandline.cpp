// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "output.h"
#include "printable.h"

#include <algorithm>
#include <exception>
#include <new>

#include <getopt.h>

namespace civdata::cli {

namespace {

// Turns a program's table of options into getopt_long's input, collects what that finds as a
// CommandLine, and gives help, version and errors one form. runCommand is the frame: it calls
// parse, then answerHelpOrVersion, and only when neither ends the run the caller's body; what is
// thrown on the way becomes a complaint and status 2. Options are told apart by their long names
// outside parse, while getopt_long's numbers stay with parse and its helpers.
constexpr std::string_view Copyright = "Copyright (C) 2026 The Velmora Civs developers\n"
                                       "License MIT: you are free to change and redistribute it.\n"
                                       "There is NO WARRANTY, to the extent permitted by law.\n";

// getopt_long's value for the option at index: its letter, or past every byte.
constexpr int LongOnly = 256;

// The index must be the option's place in program.options, in parse as in optionOf. An option
// without a letter at index 2 gets 258, which no letter can equal.
int valueOf(const Option& option, std::size_t index)
{
    return option.letter ? option.letter : LongOnly + int(index);
}

// "-f, --file FILE", as --help shows the option.
std::string synopsis(const Option& option)
{
    // Four spaces stand in for "-f, ", so that the long names line up.
    std::string text = option.letter ? std::string{'-', option.letter, ',', ' '} : std::string(4, ' ');
    text += "--" + std::string(option.name);
    if (!option.value.empty())
        text += ' ' + std::string(option.value);
    return text;
}

// The option of program whose getopt_long value is value, or none.
const Option* optionOf(const Program& program, int value)
{
    // valueOf never gives 0, so the 0 that optopt holds after an unknown long option finds nothing
    // here.
    for (std::size_t at = 0; at < program.options.size(); ++at) {
        if (valueOf(program.options[at], at) == value)
            return &program.options[at];
    }
    return nullptr;
}

// What getopt_long found wrong, in GNU's words: found is what it returned,
// unknown its optopt, word the last word it read.
std::string whatIsWrong(const Program& program, int found, int unknown, std::string_view word)
{
    const Option* option = optionOf(program, unknown);
    if (found == ':') {
        // Only the last word can lack its value.
        if (word.starts_with("--"))
            return "option '--" + std::string(option->name) + "' requires an argument";
        // The letter is named rather than the word, since in a bundle such as -hf only one letter
        // lacks its value.
        return "option requires an argument -- " + cli::quoted(std::string(1, char(unknown)));
    }
    // A known option gets here when it takes no value but was given one, as in --help=x. An
    // unknown letter matches no option and goes on to the next test.
    if (option)
        return "option '--" + std::string(option->name) + "' doesn't allow an argument";
    if (unknown != 0)
        return "invalid option -- " + cli::quoted(std::string(1, char(unknown)));
    // A long option that none begins with, or more than one.
    const std::string_view typed = word.substr(2, word.find('=') - 2);
    // For "--he=x" the '=' is at 4, so typed is the two characters "he". Without a '=' the count
    // stays huge and substr takes the whole rest.
    std::string possible;
    int fits = 0;
    for (const Option& o : program.options) {
        if (o.name.starts_with(typed)) {
            possible += " '--" + std::string(o.name) + '\'';
            ++fits;
        }
    }
    if (fits > 1)
        return "option " + cli::quoted("--" + std::string(typed)) + " is ambiguous; possibilities:" + possible;
    return "unrecognized option " + cli::quoted(word);
}

} // namespace

bool CommandLine::has(std::string_view option) const
{
    return std::any_of(given.begin(), given.end(), [&](const Given& g) { return g.option == option; });
}

// An option that takes no value gives an empty string; nullopt means only that it was not given.
std::optional<std::string> CommandLine::value(std::string_view option) const
{
    const auto last = std::find_if(given.rbegin(), given.rend(), [&](const Given& g) { return g.option == option; });
    if (last == given.rend())
        return std::nullopt;
    return last->value;
}

// Each Given keeps a view of the option's name in program's table, so the text of that table must
// outlive the returned CommandLine.
CommandLine parse(const Program& program, int argc, char* const argv[])
{
    // A leading ':' tells a missing value from an unknown option.
    std::string letters = ":";
    std::vector<std::string> names;
    // longOptions points into these strings. Growing the vector would move them, and the
    // characters of a short string move with it, so the room is made beforehand.
    names.reserve(program.options.size());
    std::vector<option> longOptions;
    for (std::size_t at = 0; at < program.options.size(); ++at) {
        const Option& o = program.options[at];
        const int takes = o.value.empty() ? no_argument : required_argument;
        if (o.letter)
            letters += std::string(1, o.letter) + (takes == required_argument ? ":" : "");
        names.emplace_back(o.name);
        longOptions.push_back({names.back().c_str(), takes, nullptr, valueOf(o, at)});
    }
    longOptions.push_back({});

    std::vector<char*> words(argv, argv + argc);
    words.push_back(nullptr);
    CommandLine line;
    // getopt_long keeps its place in globals: 0 starts it afresh.
    optind = 0;
    // Keeps getopt_long from printing its own message; whatIsWrong words it instead.
    opterr = 0;
    for (;;) {
        const int found = getopt_long(argc, words.data(), letters.c_str(), longOptions.data(), nullptr);
        if (found == -1)
            break;
        if (found == '?' || found == ':')
            throw UsageError(whatIsWrong(program, found, optopt, words[std::size_t(optind - 1)]));
        // found is a value that parse itself put in the tables, so optionOf finds its option.
        // optarg is null where there is no value, and a std::string cannot be made from null.
        line.given.push_back({optionOf(program, found)->name, optarg ? optarg : ""});
    }
    // The end is drawn in by one to leave out the null pointer added above.
    line.operands.assign(words.begin() + optind, words.end() - 1);
    return line;
}

std::string helpText(const Program& program)
{
    std::string text = std::string(program.usage) + std::string(program.about) + '\n';
    for (const Option& option : program.options) {
        std::string row = "  " + synopsis(option);
        // resize would cut a row longer than helpColumn. With a row of 30 characters and a column
        // of 24, the larger value, 32, keeps it whole with two spaces before the help.
        row.resize(std::max(row.size() + 2, program.helpColumn), ' ');
        text += row + std::string(option.help) + '\n';
    }
    if (!program.after.empty())
        text += '\n' + std::string(program.after);
    return text;
}

std::string versionText(std::string_view program, std::string_view version)
{
    return std::string(program) + ' ' + std::string(version) + '\n' + std::string(Copyright);
}

// parse has read the whole line by now, so a wrong option beside --help is a usage error and no
// help is shown.
std::optional<int> answerHelpOrVersion(const Program& program, const CommandLine& line, std::string_view version)
{
    // The first asked wins, as GNU tools answer it.
    for (const CommandLine::Given& given : line.given) {
        if (given.option == Help.name) {
            output::out(helpText(program));
            return output::finish(program.name, "the help");
        }
        if (given.option == Version.name) {
            output::out(versionText(program.name, version));
            return output::finish(program.name, "the version");
        }
    }
    return std::nullopt;
}

int usageError(const Program& program, std::string_view message)
{
    output::complain(program.name,
                     std::string(message) + "\nTry '" + std::string(program.name) + " --help' for more information.");
    return 2;
}

// The quote is escaped too, so the end of the word stays clear: it's becomes 'it\'s'.
std::string quoted(std::string_view word)
{
    return '\'' + printable(word, "'\\") + '\'';
}

int runCommand(const Program& program, int argc, char* argv[], std::string_view version,
               const std::function<int(const CommandLine&)>& body)
try {
    // Failure is no std::exception and needs its own handler. The outer try also covers that
    // handler, so memory running out while a message is put together is still reported.
    try {
        CommandLine line;
        try {
            line = parse(program, argc, argv);
        } catch (const UsageError& wrong) {
            throw Failure{wrong.what(), true};
        }
        if (const auto answered = answerHelpOrVersion(program, line, version))
            return *answered;
        return body(line);
    } catch (const Failure& failure) {
        if (failure.usage)
            return usageError(program, failure.message);
        // Written as it is, so whoever throws a Failure has to make foreign text in it printable
        // first.
        output::complain(program.name, failure.message);
        return 2;
    }
} catch (const std::bad_alloc&) {
    output::complain(program.name, "out of memory");
    return 2;
} catch (const std::exception& e) {
    output::complain(program.name, printable(e.what(), "\\"));
    return 2;
}

DataFile besideProgram()
{
    // beside does not open the file, so a missing data.txt only shows when it is read; what fails
    // here is finding the program's own folder.
    try {
        return DataFile::beside(programDir());
    } catch (const LoadStop& stop) {
        // No folder of the program, so no data.txt beside it.
        throw Failure{"data.txt not found: the program's folder cannot be told (" + errorCause(stop.error()) + ')'};
    }
}

} // namespace civdata::cli
