// SPDX-License-Identifier: MIT
// velmora-civs-query: the window's two answers on the command line, and
// what two civilizations do not share, from the same data.txt by the same
// rules.
#include "output.h"

#include <answer.h>
#include <civdata.h>
#include <printable.h>
#include <query.h>
#include <reader.h>

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace civdata;

constexpr std::string_view Program = "velmora-civs-query";

constexpr std::string_view Usage = "Usage: velmora-civs-query [--file FILE] [--json] civ NAME\n"
                                   "       velmora-civs-query [--file FILE] [--json] has ITEM...\n"
                                   "       velmora-civs-query [--file FILE] [--json] diff NAME NAME\n"
                                   "       velmora-civs-query [--file FILE] [--json] list civs|items\n";

constexpr std::string_view Help = "Answers from a data.txt of Velmora Civs, by the rules of the window:\n"
                                  "\n"
                                  "  civ NAME          what the civilization has and lacks, and its abilities\n"
                                  "  has ITEM...       the civilizations that have every item, as Match finds them\n"
                                  "  diff NAME NAME    the items that only one of the two civilizations has\n"
                                  "  list civs|items   every name, one a line\n"
                                  "\n"
                                  "A name matches exactly, else ignoring case, else as the start of one name.\n"
                                  "\n"
                                  "  -f, --file FILE   read FILE, not the data.txt beside the program\n"
                                  "  -j, --json        answer with one JSON document\n"
                                  "  -h, --help        show this help\n"
                                  "      --version     show the version\n"
                                  "\n"
                                  "Exit status: 0 an answer, 1 has found no civilization, 2 a wrong command\n"
                                  "line, an unknown name, or a file that cannot be read.\n";

// A failure that ends the command with status 2 and a line on standard error.
struct Failure {
    std::string message;
    // Set for mistakes in the form of the command line; left false for an unknown name or an
    // unreadable file, where the usage would not help.
    bool withUsage = false;
};

struct Request {
    enum class Asked { Answer, Help, Version };
    // Help and Version are acted on before the words are checked, so they need no subcommand.
    Asked asked = Asked::Answer;
    // Unset is not the same as empty: "--file=" sets an empty path, which is then used in place of
    // the default one.
    std::optional<std::string> file;
    bool json = false;
    std::vector<std::string> words; // the subcommand and its names
};

// Options may stand before, between or after the words, so "civ NAME --json" and "--json civ NAME"
// give the same request. A later file option replaces an earlier one. The number and meaning of
// the words are left to expectWords.
Request parse(int argc, char* argv[])
{
    Request request;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-f" || arg == "--file")) {
            // The step forward takes the next argument whatever it looks like, so "-f --json"
            // reads a file named "--json". Reaching argc means that nothing followed the option.
            if (++i == argc)
                throw Failure{std::string(arg) + " needs a file", true};
            request.file = argv[i];
        } else if (options && arg.starts_with("--file=")) {
            // 7 is the length of "--file=", so "--file=a.txt" leaves "a.txt".
            request.file = std::string(arg.substr(7));
        } else if (options && (arg == "-j" || arg == "--json")) {
            request.json = true;
        } else if (options && (arg == "-h" || arg == "--help")) {
            request.asked = Request::Asked::Help;
            return request;
        } else if (options && arg == "--version") {
            request.asked = Request::Asked::Version;
            return request;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            // A name that begins with a dash has to come after "--", or it ends here. A lone "-"
            // counts as a word.
            throw Failure{"unknown option " + printable(arg, "\\"), true};
        } else {
            request.words.emplace_back(arg);
        }
    }
    return request;
}

// The subcommand's words are as many as it takes, or the usage is shown.
void expectWords(const Request& request)
{
    // This has to come first: front() needs a word to be there, and size() - 1 would wrap round to
    // a huge number on an empty list.
    if (request.words.empty())
        throw Failure{"what to answer: civ, has, diff or list", true};
    const std::string& command = request.words.front();
    const std::size_t names = request.words.size() - 1;
    // The count is tested before words[1] is read, so "list" on its own is turned down without
    // reading past the end. Only "has" takes an open number of names.
    const bool right = (command == "civ" && names == 1) || (command == "has" && names >= 1)
        || (command == "diff" && names == 2)
        || (command == "list" && names == 1 && (request.words[1] == "civs" || request.words[1] == "items"));
    if (right)
        return;
    // Tells an unknown subcommand from a known one with the wrong words: "foo x" stops here, while
    // "civ" alone or "list x" goes on to the next message.
    if (command != "civ" && command != "has" && command != "diff" && command != "list")
        throw Failure{"unknown question " + printable(command, "\\") + ": civ, has, diff or list", true};
    throw Failure{"wrong words for " + command, true};
}

// Turns a LoadStop into a Failure, so that main reports an unusable file the same way as a wrong
// name.
CivTable load(const std::string& path)
{
    try {
        return detail::loadCivTableAt(path);
    } catch (const LoadStop& stop) {
        std::string where = printable(path, "\\");
        if (stop.line() != 0)
            where += ':' + std::to_string(stop.line()) + ":1";
        // A nonzero error is put into words by errorCause; with 0 the stop brings its own cause.
        throw Failure{where + ": " + (stop.error() ? errorCause(stop.error()) : stop.cause())};
    }
}

// The numbers in which are indexes into labels and are not checked here, so they have to come from
// a lookup in that same list.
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
    // Only Found returns. The other two outcomes throw, so callers can use the index without a
    // check.
    const Lookup lookup = lookUp(typed, labels);
    const std::string quoted = '\'' + printable(typed, "'\\") + '\'';
    switch (lookup.outcome) {
    case Lookup::Outcome::Found:
        return lookup.index;
    case Lookup::Outcome::Ambiguous:
        throw Failure{quoted + " fits more than one " + std::string(kind) + "; did you mean "
                      + listed(labels, lookup.candidates) + '?'};
    case Lookup::Outcome::Unknown:
        break;
    }
    // With nothing close to suggest, the message names the command that lists every name, such as
    // "velmora-civs-query list items".
    if (lookup.candidates.empty())
        throw Failure{"no " + std::string(kind) + ' ' + quoted + "; '" + std::string(Program) + " list "
                      + std::string(listCommand) + "' names them all"};
    throw Failure{"no " + std::string(kind) + ' ' + quoted + "; did you mean " + listed(labels, lookup.candidates)
                  + '?'};
}

// The labels go in unescaped; main escapes the whole text afterwards when it goes to a terminal.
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
    // Relies on expectWords having passed the request: the words are read below by position,
    // without a check of their number.
    const std::string& command = request.words.front();
    const std::vector<std::string> civs = civLabels(table);
    // Word 0 is the subcommand, so the names start at 1.
    const auto civ = [&](std::size_t word) { return find(request.words[word], civs, "civilization", "civs"); };

    if (command == "civ") {
        const int c = civ(1);
        return {request.json ? civJson(table, c) : civAnswer(table, c), 0};
    }
    if (command == "diff") {
        // The names are looked up in order, so if both are unknown the first is the one reported.
        const int a = civ(1), b = civ(2);
        return {request.json ? diffJson(table, a, b) : diffAnswer(table, a, b), 0};
    }
    if (command == "has") {
        const std::vector<std::string> items = itemLabels(table);
        // Starts with nothing ticked. An item named twice sets the same flag again and changes
        // nothing.
        ItemSet ticked{};
        for (std::size_t word = 1; word < request.words.size(); ++word)
            ticked[std::size_t(find(request.words[word], items, "item", "items"))] = true;
        CivSet found{};
        bool any = false;
        // The assignment inside fills found for each civilization, while any remembers whether one
        // matched. |= does not stop at the first match as || would, so the later entries are
        // filled too.
        for (int c = 0; c < CivCount; ++c)
            any |= found[c] = CivMatches(table, c, ticked);
        // Finding none is still a full answer that gets printed; only the status turns to 1.
        return {request.json ? matchJson(table, ticked, found) : matchAnswer(table, ticked, found), any ? 0 : 1};
    }
    // expectWords let through only "civs" and "items", so whatever is not "civs" is "items".
    if (request.words[1] == "civs")
        return {request.json ? civsJson(table) : names(civs), 0};
    return {request.json ? itemsJson(table) : names(itemLabels(table)), 0};
}

// On a terminal, nothing from the file may act on it: each line escaped.
std::string forTerminal(std::string_view text)
{
    std::string out;
    for (std::size_t from = 0; from < text.size();) {
        // Without a further line end, find gives npos and min brings it down to the size, so the
        // last piece is escaped too and gains a line end. "a\nb" comes out as "a\nb\n".
        const std::size_t end = std::min(text.find('\n', from), text.size());
        out += printable(text.substr(from, end - from)) + '\n';
        from = end + 1;
    }
    return out;
}

} // namespace

// The inner try is for Failure, which does not derive from std::exception and would pass by the
// outer handlers. Those take what the standard library throws, also while a Failure is being
// reported.
int main(int argc, char* argv[])
try {
    try {
        const Request request = parse(argc, argv);
        if (request.asked == Request::Asked::Help) {
            output::out(std::string(Usage) + '\n' + std::string(Help));
            return output::finish(Program, "the help");
        }
        if (request.asked == Request::Asked::Version) {
            output::out(std::string(Program) + " " VELMORA_VERSION "\n");
            return output::finish(Program, "the version");
        }
        expectWords(request);
        std::string path;
        try {
            path = request.file ? *request.file : dataFilePath(programDir());
        } catch (const LoadStop& stop) {
            throw Failure{"data.txt not found: the program's folder cannot be told (" + errorCause(stop.error()) + ')'};
        }
        // The table is loaded only after the words have passed, so a wrong command line is
        // reported without reading the file.
        const CivTable table = load(path);
        const auto [text, status] = answer(request, table);
        // JSON is left as it is even on a terminal, and so is text that goes to a file or a pipe.
        output::out(!request.json && output::outIsTerminal() ? forTerminal(text) : text);
        // A failed write outranks the answer's status, so a search without a match whose output is
        // lost ends with 2, not 1.
        const int written = output::finish(Program, "the answer");
        return written != 0 ? written : status;
    } catch (const Failure& failure) {
        output::complain(Program,
                         failure.withUsage ? failure.message + '\n' + std::string(Usage.substr(0, Usage.size() - 1))
                                           : failure.message);
        return 2;
    }
} catch (const std::bad_alloc&) {
    output::complain(Program, "out of memory");
    return 2;
} catch (const std::exception& e) {
    output::complain(Program, printable(e.what(), "\\"));
    return 2;
}
