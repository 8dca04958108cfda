// SPDX-License-Identifier: MIT
// The command lines of the window and the two commands read alike: the
// same help and version, and a wrong one said in one line, then where help
// is. The window never gets as far as its display for any of them.
#include "command.h"

#include <commandline.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using command::Outcome;

namespace {

struct Program {
    const char* path;
    std::string name;
};

const std::vector<Program> Programs{
    {VELMORA_CHECK, "velmora-civs-check"},
    {VELMORA_QUERY, "velmora-civs-query"},
    {VELMORA_WINDOW, "velmora-civs"},
};

class CommandLines : public command::Runner {
protected:
    // Without a display, or the caller's home, runtime folder or bus: a
    // window that came up would end with status 1 and "cannot open a
    // display" instead.
    Outcome start(const Program& program, const std::vector<std::string>& args, command::Options options = {}) const
    {
        options.env.insert(options.env.end(),
                           {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=",
                            "HOME=" + m_dir.string(), "XDG_RUNTIME_DIR=" + m_dir.string()});
        return run(program.path, args, options);
    }
};

} // namespace

TEST_F(CommandLines, HelpAndVersionAnswerAndExit)
{
    for (const Program& program : Programs) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--help"}, {"-h"}, {"--he"}, {"--help", "--version"}}) {
            SCOPED_TRACE(program.name + ' ' + args.front());
            const Outcome help = start(program, args);
            EXPECT_TRUE(help.out.starts_with("Usage: " + program.name + " [OPTION]...")) << help.out;
            EXPECT_NE(help.out.find("\n      --version  "), std::string::npos) << help.out;
            EXPECT_EQ(help.err, "");
            EXPECT_EQ(help.status, 0);
        }
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--vers"}}) {
            SCOPED_TRACE(program.name + ' ' + args.front());
            const Outcome version = start(program, args);
            EXPECT_EQ(version.out, civdata::cli::versionText(program.name, VELMORA_VERSION));
            EXPECT_TRUE(version.out.starts_with(program.name + " " VELMORA_VERSION "\nCopyright (C) "));
            EXPECT_EQ(version.err, "");
            EXPECT_EQ(version.status, 0);
        }
        expectWriteFailures(program.path, {{{"--help"}, "the help"}, {{"--version"}, "the version"}});
    }
}

// One line that says what is wrong, then where help is, and status 2.
TEST_F(CommandLines, AWrongCommandLineSaysWhatIsWrong)
{
    const Program& check = Programs[0];
    const Program& query = Programs[1];
    const Program& window = Programs[2];
    struct Case {
        const Program& program;
        std::vector<std::string> args;
        std::string what;
    };
    const std::vector<Case> cases{
        {check, {"-x"}, "invalid option -- 'x'"},
        {check, {"-qx", "file"}, "invalid option -- 'x'"},
        {check, {"--quite"}, "unrecognized option '--quite'"},
        {check, {"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
        {check, {"-\x1b[31m"}, "invalid option -- '\\x1b'"},
        {query, {}, "what to answer: civ, has, diff or list"},
        {query, {"tell", "me"}, "unknown question tell: civ, has, diff or list"},
        {query, {"civ"}, "civ: one name expected, none given"},
        {query, {"civ", "a", "b"}, "civ: one name expected, got 2"},
        {query, {"has"}, "has: at least one item expected, none given"},
        {query, {"diff", "ald"}, "diff: two names expected, got 1"},
        {query, {"diff", "a", "b", "c"}, "diff: two names expected, got 3"},
        {query, {"list"}, "list: 'civs' or 'items' expected, none given"},
        {query, {"list", "foo"}, "list: 'civs' or 'items' expected, not 'foo'"},
        {query, {"list", "civs", "items"}, "list: 'civs' or 'items' expected, got 2"},
        {query, {"-fdata.txt"}, "what to answer: civ, has, diff or list"},
        {query, {"--jsn", "list", "civs"}, "unrecognized option '--jsn'"},
        {query, {"list", "civs", "--file"}, "option '--file' requires an argument"},
        {query, {"list", "civs", "-jf"}, "option requires an argument -- 'f'"},
        {query, {"-j", "-n", "has", "Pikeman"}, "--json and --names cannot be used together"},
        {query, {"--names", "civ", "Aldreni"}, "civ: --names is only for has and list"},
        {window, {"--bogus"}, "unrecognized option '--bogus'"},
        {window, {"data.txt"}, "extra operand 'data.txt'"},
        {window, {"--file"}, "option '--file' requires an argument"},
        {window, {"-f", "data.txt", "more"}, "extra operand 'more'"},
        {window, {"--", "-f", "data.txt"}, "extra operand '-f'"},
        // Qt's own options are none of the program's.
        {window, {"-reverse"}, "invalid option -- 'r'"},
        {window, {"-style", "windows"}, "invalid option -- 's'"},
        {window, {"-platform", "offscreen"}, "invalid option -- 'p'"},
        {window, {"--geometry=700x500"}, "unrecognized option '--geometry=700x500'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.name + ' ' + ::testing::PrintToString(c.args));
        const Outcome r = start(c.program, c.args);
        EXPECT_EQ(r.err,
                  c.program.name + ": " + c.what + "\nTry '" + c.program.name + " --help' for more information.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 2);
    }
}

// A command line the window takes goes on to start it: here, without a
// display, as far as the line that says so.
TEST_F(CommandLines, TheWindowTakesAFile)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-f", VELMORA_SAMPLE}, {"-f" VELMORA_SAMPLE}, {"--fi=-"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome r = start(Programs[2], args);
        EXPECT_EQ(r.err, "velmora-civs: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n");
        EXPECT_EQ(r.status, 1);
    }
}
