// SPDX-License-Identifier: MIT
// The examples of the README and the manual pages give what they show: each
// "$ command" is run by bash in a folder of its own, and what it prints on
// standard output must be the lines that follow it.
#include "command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using command::Outcome;
namespace fs = std::filesystem;

namespace {

// The file the examples name as installed, and where the test keeps it.
constexpr std::string_view InstalledData = "/etc/velmora-civs/data.txt";

struct Example {
    std::string where;                                      // the document and the line, for the failure
    std::vector<std::pair<std::string, std::string>> steps; // a command, and what it prints
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// A block of lines whose first begins with "$ ": the commands, each with
// the lines after it as its output.
void addBlock(std::vector<Example>& examples, const std::string& where, const std::vector<std::string>& block)
{
    if (block.empty() || !block.front().starts_with("$ "))
        return;
    Example example{where, {}};
    for (const std::string& line : block) {
        if (line.starts_with("$ "))
            example.steps.emplace_back(line.substr(2), "");
        else
            example.steps.back().second += line + '\n';
    }
    examples.push_back(std::move(example));
}

// The README's examples: blocks indented by four spaces.
std::vector<Example> readmeExamples(const fs::path& readme)
{
    std::vector<Example> examples;
    std::vector<std::string> block;
    std::size_t number = 0, first = 0;
    for (const std::string& line : linesOf(command::readWhole(readme))) {
        ++number;
        if (line.starts_with("    ")) {
            if (block.empty())
                first = number;
            block.push_back(line.substr(4));
            continue;
        }
        addBlock(examples, "README.md:" + std::to_string(first), block);
        block.clear();
    }
    return examples;
}

// Text of a manual page's example as man shows it.
std::string unescaped(std::string line)
{
    static const std::vector<std::pair<std::string, std::string>> Escapes{
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\(lq", "\""}, {"\\(rq", "\""}, {"\\e", "\\"}};
    for (const auto& [escape, text] : Escapes) {
        for (std::size_t at = 0; (at = line.find(escape, at)) != std::string::npos; at += text.size())
            line.replace(at, escape.size(), text);
    }
    return line;
}

// A manual page's examples: between .EX and .EE.
std::vector<Example> manualExamples(const fs::path& page)
{
    std::vector<Example> examples;
    std::vector<std::string> block;
    bool inExample = false;
    std::size_t number = 0, first = 0;
    for (const std::string& line : linesOf(command::readWhole(page))) {
        ++number;
        if (line == ".EX") {
            inExample = true;
            first = number;
        } else if (line == ".EE") {
            addBlock(examples, page.filename().string() + ':' + std::to_string(first), block);
            block.clear();
            inExample = false;
        } else if (inExample) {
            block.push_back(unescaped(line));
        }
    }
    return examples;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with)
{
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

class Examples : public command::Runner {
protected:
    // A folder as the examples assume it: the sample installed, a
    // my-data.txt with flag 12 of line 3 an "l", and nothing else.
    std::string prepare(const std::string& name) const
    {
        const fs::path dir = m_dir / name;
        fs::create_directories(dir / "etc/velmora-civs");
        fs::copy_file(VELMORA_SAMPLE, dir / "etc/velmora-civs/data.txt");
        std::string bytes = command::readWhole(VELMORA_SAMPLE);
        // Line 3's flag 12, two bytes a flag past the comma after the name.
        std::size_t at = bytes.find('\n', bytes.find('\n') + 1) + 1;
        at = bytes.find(',', at) + 1 + 2 * std::size_t(12 - 1);
        bytes[at] = 'l';
        m_scratch.write(name + "/my-data.txt", bytes);
        return dir.string();
    }
};

} // namespace

TEST_F(Examples, GiveWhatTheyShow)
{
    std::vector<Example> examples = readmeExamples(VELMORA_SOURCE "/README.md");
    for (const char* page : {"velmora-civs.6", "velmora-civs-check.6", "velmora-civs-query.6"}) {
        std::vector<Example> more = manualExamples(fs::path(VELMORA_SOURCE "/packaging/man") / page);
        examples.insert(examples.end(), more.begin(), more.end());
    }
    ASSERT_GE(examples.size(), 8U) << "the examples were not found";

    command::Options path;
    path.env = {"PATH=" VELMORA_BIN ":/usr/bin:/bin"};
    int n = 0;
    for (const Example& example : examples) {
        SCOPED_TRACE(example.where);
        const std::string dir = prepare("example" + std::to_string(++n));
        const std::string installed = dir + "/etc/velmora-civs/data.txt";
        // Quoted for the shell: the scratch folder's path may hold spaces.
        std::string quotedInstalled = installed;
        replaceAll(quotedInstalled, "'", "'\\''");
        quotedInstalled.insert(0, 1, '\'');
        quotedInstalled += '\'';
        for (auto [commandLine, shown] : example.steps) {
            replaceAll(commandLine, InstalledData, quotedInstalled);
            replaceAll(shown, InstalledData, installed);
            // As the administrator would, in the folder of the example.
            const Outcome r = run("/bin/bash", {"-c", "sudo() { \"$@\"; }; cd \"$0\" && " + commandLine, dir}, path);
            EXPECT_EQ(r.out, shown) << "$ " << commandLine << '\n' << r.err;
        }
    }
}
