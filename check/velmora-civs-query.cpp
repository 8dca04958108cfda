// SPDX-License-Identifier: MIT
// velmora-civs-query: the window's two answers on the command line, and
// what two civilizations do not share, from the same data.txt by the same
// rules.
#include <answer.h>
#include <check.h>
#include <civdata.h>
#include <commandline.h>
#include <output.h>
#include <printable.h>
#include <query.h>

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace civdata;

// Answers one question per run from one table. The words are checked first and become a request,
// then the file is loaded into a table, and the answer is built as one string together with its
// exit status before any of it is printed. Wrong words, unknown names and a file that stops the
// loader leave this path as a thrown Failure. Names typed by the user pass through one lookup,
// which gives the indices that the rest works with.
constexpr std::array Options{
    cli::Option{'f', "file", "FILE", "read FILE, not the data.txt beside the program"},
    cli::Option{'j', "json", {}, "answer with one JSON document"},
    cli::Option{'n', "names", {}, "for has and list: only the names, one a line"},
    cli::Help,
    cli::Version,
};

constexpr cli::Program Program{
    "velmora-civs-query",
    "Usage: velmora-civs-query [OPTION]... civ NAME\n"
    "       velmora-civs-query [OPTION]... has ITEM...\n"
    "       velmora-civs-query [OPTION]... diff NAME NAME\n"
    "       velmora-civs-query [OPTION]... list civs|items\n",
    "Answers from a data.txt of Velmora Civs, by the rules of the window:\n"
    "\n"
    "  civ NAME          what the civilization has and lacks, and its abilities\n"
    "  has ITEM...       the civilizations that have every item, as Match finds them\n"
    "  diff NAME NAME    the items that only one of the two civilizations has\n"
    "  list civs|items   every name, one a line\n"
    "\n"
    "A name matches exactly, else ignoring case, else ignoring accents too, else\n"
    "as the start of one name. When FILE is -, it reads standard input.\n",
    Options,
    "Exit status: 0 an answer, 1 has found no civilization, 2 a wrong command\n"
    "line, an unknown name, or a file that cannot be read.\n",
    20,
};

using cli::Failure;

// One row per question: its word, the inclusive bounds on how many words may follow it, where npos
// leaves the upper one open, and the text that completes the failure message when they do not fit.
struct Question {
    std::string_view name;
    std::size_t least, most; // words after it
    std::string_view expected;
};

constexpr std::array Questions{
    Question{"civ", 1, 1, "one name"},
    Question{"has", 1, std::string_view::npos, "at least one item"},
    Question{"diff", 2, 2, "two names"},
    Question{"list", 1, 1, "'civs' or 'items'"},
};

struct Request {
    std::optional<std::string> file;
    bool json = false, names = false;
    std::vector<std::string> words; // the question and its names
};

// The question and its words, or the failure that says what is wrong with them.
Request request(const cli::CommandLine& line)
{
    // Filled in member order, so this list must follow the fields of the struct.
    Request request{line.value("file"), line.has("json"), line.has("names"), line.operands};
    const std::vector<std::string>& words = request.words;
    // Must come first, as the lookup below reads words.front().
    if (words.empty())
        throw Failure{"what to answer: civ, has, diff or list", true};
    const auto question = std::find_if(Questions.begin(), Questions.end(),
                                       [&](const Question& q) { return q.name == words.front(); });
    if (question == Questions.end())
        throw Failure{"unknown question " + printable(words.front(), "\\") + ": civ, has, diff or list", true};
    // The question itself does not count: "civ A B" gives 2, above the 1 allowed, and fails with
    // "civ: one name expected, got 2".
    const std::size_t given = words.size() - 1;
    const std::string what = std::string(question->name) + ": " + std::string(question->expected) + " expected, ";
    if (given < question->least || given > question->most)
        throw Failure{what + (given == 0 ? "none given" : "got " + std::to_string(given)), true};
    // words[1] exists here, since the bounds above require one word after list.
    if (question->name == "list" && words[1] != "civs" && words[1] != "items")
        throw Failure{what + "not " + cli::quoted(words[1]), true};
    if (request.json && request.names)
        throw Failure{"--json and --names cannot be used together", true};
    if (request.names && question->name != "has" && question->name != "list")
        throw Failure{std::string(question->name) + ": --names is only for has and list", true};
    return request;
}

// "2 errors and 1 warning": what the check would find worse than a note.
std::string mistakes(const CheckResult& result)
{
    // Stays empty when there are neither errors nor warnings, which the caller takes as nothing to
    // complain about.
    std::string text;
    for (const auto& [severity, what] : {std::pair{Severity::Error, "error"}, {Severity::Warning, "warning"}}) {
        const int n = result.count(severity);
        if (n != 0)
            text += (text.empty() ? "" : " and ") + std::to_string(n) + ' ' + what + (n == 1 ? "" : "s");
    }
    return text;
}

// The table, read once for the answer and the check together; a file with
// mistakes is answered from all the same, as the window shows it.
CivTable load(const DataFile& file)
{
    try {
        CheckedTable checked = loadChecked(file);
        if (const std::string found = mistakes(checked.check); !found.empty())
            output::complain(Program.name,
                             printableFileName(file.name()) + " has " + found
                                 + "; answers follow the window's rules; see velmora-civs-check");
        // The table is a member of a local, which a plain return would copy; the move avoids that.
        return std::move(checked.table);
    } catch (const LoadStop& stop) {
        throw Failure{causeLine(file.name(), stop)};
    }
}

// Joins the labels at the given indices, in the given order, escaped for a message: indices 2 and
// 0 give the third label, then the first.
std::string listed(const std::vector<std::string>& labels, const std::vector<int>& which)
{
    std::string list;
    for (const int at : which)
        list += (list.empty() ? "" : ", ") + printable(labels[std::size_t(at)]);
    return list;
}

// The index of the name typed among labels, or a failure that says why not.
int find(std::string_view typed, const std::vector<std::string>& labels, std::string_view kind,
         std::string_view listCommand)
{
    const Lookup lookup = lookUp(typed, labels);
    const std::string quoted = cli::quoted(typed);
    // Found returns from the switch and Ambiguous throws within it; Unknown goes on to the two
    // failures below, with or without suggestions.
    switch (lookup.outcome) {
    case Lookup::Outcome::Found:
        return lookup.index;
    case Lookup::Outcome::Ambiguous:
        throw Failure{quoted + " fits more than one " + std::string(kind) + "; did you mean "
                      + listed(labels, lookup.candidates) + '?'};
    case Lookup::Outcome::Unknown:
        break;
    }
    if (lookup.candidates.empty())
        throw Failure{"no " + std::string(kind) + ' ' + quoted + "; '" + std::string(Program.name) + " list "
                      + std::string(listCommand) + "' names them all"};
    throw Failure{"no " + std::string(kind) + ' ' + quoted + "; did you mean " + listed(labels, lookup.candidates)
                  + '?'};
}

// Leaves the labels unescaped, since main escapes the whole text when it goes to a terminal.
std::string names(const std::vector<std::string>& labels)
{
    std::string text;
    for (const std::string& label : labels)
        text += label + '\n';
    return text;
}

// The answer, and the exit status it comes with.
std::pair<std::string, int> answer(const Request& request, const CivTable& table)
{
    const std::string& command = request.words.front();
    const std::vector<std::string> civs = civLabels(table);
    // Takes the position of a word in the request, not a name, and throws when the lookup fails,
    // so the code after it has an index to work with.
    const auto civ = [&](std::size_t word) { return find(request.words[word], civs, "civilization", "civs"); };

    if (command == "civ") {
        const int c = civ(1);
        return {request.json ? civJson(table, c) : civAnswer(table, c), 0};
    }
    if (command == "diff") {
        // Looked up in this order, so with two unknown names the first is the one reported.
        const int a = civ(1), b = civ(2);
        return {request.json ? diffJson(table, a, b) : diffAnswer(table, a, b), 0};
    }
    if (command == "has") {
        const std::vector<std::string> items = itemLabels(table);
        // Starts with all false; naming an item twice sets the same entry again and changes
        // nothing.
        ItemSet ticked{};
        for (std::size_t word = 1; word < request.words.size(); ++word)
            ticked[std::size_t(find(request.words[word], items, "item", "items"))] = true;
        CivSet found{};
        std::vector<std::string> foundNames;
        for (int c = 0; c < CivCount; ++c) {
            // The assignment stores the match in the set, and its value decides whether the name
            // is added too.
            if ((found[c] = CivMatches(table, c, ticked)))
                foundNames.push_back(civs[std::size_t(c)]);
        }
        // Status 1 goes with an answer that is still printed; with --names and no match that text
        // is empty.
        const int status = foundNames.empty() ? 1 : 0;
        if (request.names)
            return {names(foundNames), status};
        return {request.json ? matchJson(table, ticked, found) : matchAnswer(table, ticked, found), status};
    }
    // What is left is list, and request() has let through just civs and items as its word.
    if (request.words[1] == "civs")
        return {request.json ? civsJson(table) : names(civs), 0};
    return {request.json ? itemsJson(table) : names(itemLabels(table)), 0};
}

// On a terminal, nothing from the file may act on it: each line escaped.
std::string forTerminal(std::string_view text)
{
    std::string out;
    for (std::size_t from = 0; from < text.size();) {
        // A last line without a line end stops at the size: "a\nb" gives "a" from 0 to 1, then "b"
        // from 2 to 3, and from becomes 4, which ends the loop.
        const std::size_t end = std::min(text.find('\n', from), text.size());
        out += printable(text.substr(from, end - from)) + '\n';
        from = end + 1;
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    return cli::runCommand(Program, argc, argv, VELMORA_VERSION, [](const cli::CommandLine& line) {
        const Request asked = request(line);
        const DataFile file = asked.file ? DataFile::fromArgument(*asked.file) : cli::besideProgram();
        const CivTable table = load(file);
        const auto [text, status] = answer(asked, table);
        // JSON is left as it is, on a terminal too, and so is text sent to a pipe or a file.
        output::out(!asked.json && output::outIsTerminal() ? forTerminal(text) : text);
        const int written = output::finish(Program.name, "the answer");
        // A failure to write outranks the answer's own status.
        return written != 0 ? written : status;
    });
}
