// SPDX-License-Identifier: MIT
// Loads arbitrary bytes and checks what must hold of every outcome, and of
// the check of the same bytes; any violation aborts, and libFuzzer keeps the
// input.
#include "wellformed.h"

#include <check.h>
#include <civdata.h>
#include <printable.h>
#include <reader.h>
#include <shown.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace civdata;

namespace {

// Not assert, which NDEBUG would compile away. The abort is what libFuzzer takes as a crash.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz-loader: %s\n", what);
        std::abort();
    }
}

bool has(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

// How one load ended: a table and an empty stop, or no table and the stop's text.
struct Outcome {
    std::optional<CivTable> table;
    std::string stop;
};

// Catches LoadStop alone. Any other exception leaves the fuzz target uncaught, which libFuzzer
// reports as a crash too.
template <typename Load>
Outcome outcomeOf(Load load)
{
    try {
        return {load(), {}};
    } catch (const LoadStop& e) {
        check(e.kind() == LoadStop::Kind::Error, "a stop on bytes claims the file was not found");
        check(std::string_view(e.what()).starts_with("data.txt, line "), "a stop without its line");
        return {std::nullopt, e.what()};
    }
}

void checkTable(const CivTable& table, std::size_t inputSize)
{
    // Adds up the bytes of the names, flags and abilities. The fields are parts of the input, so
    // the sum can't pass its size; a larger one would mean that bytes were duplicated or invented.
    std::size_t stored = 0;
    for (const std::string& name : table.TechNames) {
        check(!has(name, ','), "a technology name holds a comma");
        stored += name.size();
    }
    for (int i = 0; i < CivCount; ++i) {
        const std::string& stat = table.strStat[i];
        const std::string& skills = table.strSkills[i];
        check(!has(table.CivNames[i], ','), "a civilization name holds a comma");
        check(stat.empty() || std::count(stat.begin(), stat.end(), ',') == TechCount - 1,
              "a flags text without exactly 64 commas");
        // Abilities come with flags: a civilization may have both, flags alone or neither.
        check(skills.empty() || !stat.empty(), "abilities without flags");
        for (const std::string* text : {&table.CivNames[i], &stat, &skills})
            check(!has(*text, '\r') && !has(*text, '\n'), "a line end inside a field");
        stored += table.CivNames[i].size() + stat.size() + skills.size();

        std::array<bool, TechCount> all{};
        bool hasAll = true;
        for (int t = 0; t < TechCount; ++t) {
            const std::string flag = TechFlag(table, i, t);
            const std::size_t at = 2 * std::size_t(t);
            // Worked out again here from the raw text, not through the rules. With flags "1,0,1",
            // t = 1 reads offset 2, "0", while t = 3 would read offset 6, past the 5 bytes, and
            // gives an empty flag.
            check(flag == (at < stat.size() ? stat.substr(at, 1) : ""), "TechFlag is not the character at 2t + 1");
            // An empty flag counts as shown, as it is not "0", yet it does not match below, where
            // only "1" does.
            check(TechShown(table, i, t) == (flag != "0"), "TechShown disagrees with TechFlag");
            // A single technology checked ties the result to this flag; the array all grows beside
            // it for the combined check after the loop.
            std::array<bool, TechCount> one{};
            one[std::size_t(t)] = true;
            check(CivMatches(table, i, one) == (flag == "1"), "CivMatches disagrees with TechFlag");
            all[std::size_t(t)] = true;
            hasAll = hasAll && flag == "1";
        }
        check(CivMatches(table, i, {}), "a civilization fails with nothing checked");
        check(CivMatches(table, i, all) == hasAll, "CivMatches over every technology");

        const std::string text = SkillsText(table, i);
        const auto semicolons = std::size_t(std::count(skills.begin(), skills.end(), ';'));
        // The lead takes 2 bytes, and each ";" turns from 1 byte into the 4 of "\r\n= ", 3 more.
        // So "a;b" gives 2 + 3 + 3 = 8 bytes.
        check(text.starts_with("= ") && text.size() == 2 + skills.size() + 3 * semicolons && !has(text, ';'),
              "SkillsText is not the abilities one a line");
        // The text has at least the 2 bytes of its lead, so the cut lies within it or at its end:
        // 2 of 2, or 5 of 8. It may fall inside a line break.
        const std::size_t cut = text.size() / 2 + 1;
        check(SkillsText(table, i, cut) == text.substr(0, cut), "the bounded SkillsText is not the whole one's start");
    }
    check(stored <= inputSize, "the table holds more bytes than the input");
}

// Findings as printed lines, so that two results compare by what a user would read, order
// included.
std::vector<std::string> report(const CheckResult& result)
{
    std::vector<std::string> lines;
    for (const Finding& f : result.findings)
        lines.push_back(formatFinding("data.txt", f));
    return lines;
}

void checkTheCheck(std::string_view bytes, const Outcome& loaded)
{
    const CheckResult result = checkData(bytes);
    check(!result.unreadable, "bytes in memory called unreadable");
    if (loaded.table) {
        // A table can load and still not be well-formed, so a clean exit is required exactly when
        // wellFormed agrees.
        check((result.exitStatus() == 0) == common::wellFormed(*loaded.table),
              "the check is clean, but the table is not well-formed, or the other way round");
    } else {
        check(result.exitStatus() == 1, "a stop that the check does not count as an error");
        check(std::any_of(result.findings.begin(), result.findings.end(),
                          [&](const Finding& f) {
                              // Rebuilds the stop's text from the finding's line and message; the
                              // two must be equal to the byte.
                              return f.severity == Severity::Error
                                  && "data.txt, line " + std::to_string(f.line) + ": " + f.message == loaded.stop;
                          }),
              "the check does not report the stop in the window's words at its line");
    }
    for (const Finding& f : result.findings) {
        check(f.line >= 1 && f.column >= 1, "a finding without its place");
        // The cast matters: where char is signed, the bytes of non-ASCII UTF-8 are negative and
        // would pass for control characters.
        check(std::none_of(f.message.begin(), f.message.end(),
                           [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; }),
              "a control character in a message");
        // Steps from one sequence to the next. A length of 0 aborts in the check, so the loop
        // can't stand still.
        for (std::size_t at = 0; at < f.message.size();) {
            const std::size_t length = utf8SequenceLength(std::string_view(f.message).substr(at));
            check(length != 0, "a message that is not UTF-8");
            check(!isFormatControl(utf8CodePoint(std::string_view(f.message).substr(at), length)),
                  "a format control in a message");
            at += length;
        }
    }
    check(report(detail::checkInPieces(bytes, 1)) == report(result), "pieces change the check");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Outcome whole = outcomeOf([&] { return loadCivTableFromBuffer(bytes); });
    if (whole.table)
        checkTable(*whole.table, size);
    checkTheCheck(bytes, whole);

    // Fed a byte at a time, every byte boundary is a chunk boundary: the
    // outcome must not change.
    const Outcome bytewise = outcomeOf([&] {
        detail::TableReader reader;
        // With empty input nothing is fed, and finish alone must come to the same outcome as the
        // whole buffer.
        for (std::size_t at = 0; at < size; ++at)
            reader.feed(bytes.substr(at, 1));
        return reader.finish();
    });
    check(whole.table.has_value() == bytewise.table.has_value() && whole.stop == bytewise.stop,
          "chunking changes whether loading stops");
    // The check above has made sure that both tables exist or neither does, so bytewise.table can
    // be dereferenced.
    if (whole.table)
        check(*whole.table == *bytewise.table, "chunking changes the table");
    return 0;
}
