// SPDX-License-Identifier: MIT
#include "fontsetup.h"

#include "process.h"

#include <QGuiApplication>
#include <QRawFont>
#if VELMORA_HAVE_QPA_FONTS
#include <qpa/qplatformfontdatabase.h>
#endif

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fontsetup {
namespace {

// Where fontconfig looks for its configuration unless told otherwise.
const fs::path ConfigDir = "/etc/fonts";

bool s_own = false;        // the narrowed configuration is current
bool s_facesAlone = false; // it lists only the windows' faces

// Qt lists the configuration's fonts once, unless told through its
// platform header to list them again; only then may it list the windows'
// faces alone at first, and the rest once other text needs them.
#if VELMORA_HAVE_QPA_FONTS
constexpr bool CanListAgain = true;
void listAgain()
{
    QPlatformFontDatabase::repopulateFontDatabase();
}
#else
constexpr bool CanListAgain = false;
void listAgain()
{ }
#endif

bool exists(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Another file named in the environment, or a configuration of the site or
// the user: its rules may test for the very names the narrowed layers add,
// so only the whole configuration is sure to read it as its author meant.
bool configuredElsewhere()
{
    for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        if (!environment(variable).empty())
            return true;
    }
    std::vector<std::string> files{(ConfigDir / "local.conf").string()};
    const std::string home = environment("HOME");
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        files.push_back(config + "/fontconfig/fonts.conf");
        files.push_back(config + "/fontconfig/conf.d");
    }
    if (!home.empty()) {
        files.push_back(home + "/.fonts.conf");
        files.push_back(home + "/.fonts.conf.d");
    }
    return std::any_of(files.begin(), files.end(), exists);
}

// The numbered layers of conf.d whose rules only say which face answers a
// name: family substitution (30-39), generic identification (40-49) and
// generic aliases (60-69). What finds fonts, how they render, the user's and
// site's files, which fonts count and synthesis are in the other layers.
bool mapsNamesOnly(int layer)
{
    return (layer >= 30 && layer < 50) || (layer >= 60 && layer < 70);
}

// A file's bytes; nothing when it cannot be read whole.
std::optional<std::string> contents(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat status { };
    if (::fstat(fd, &status) == 0)
        bytes.reserve(std::size_t(status.st_size));
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, std::size_t(n));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return bytes;
}

struct ConfigFree {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigFree>;

// fontconfig does not survive memory running out while it parses its files
// or maps its caches: it crashed in FcRuleDestroy, and scanned every font
// file once the maps failed. What it is about to take must be free first,
// or memory counts as run out.
constexpr std::size_t ParseMemory = std::size_t(4) << 20;
constexpr std::size_t BuildMemory = std::size_t(4) << 20; // beyond the caches

void requireMemory(std::size_t bytes)
{
    if (!process::MemoryReserve(bytes))
        throw std::bad_alloc();
}

// The most that building the fonts maps: every cache in the cache folders.
// Listed with readdir and sized with fstatat beside it: a folder of some
// hundred caches, once for each configuration built.
std::size_t cacheBytes(FcConfig* config)
{
    std::size_t total = 0;
    FcStrList* dirs = FcConfigGetCacheDirs(config);
    while (const FcChar8* dir = FcStrListNext(dirs)) {
        DIR* folder = ::opendir(reinterpret_cast<const char*>(dir));
        if (!folder)
            continue;
        while (const dirent* entry = ::readdir(folder)) {
            struct stat status { };
            if (entry->d_type != DT_DIR && ::fstatat(::dirfd(folder), entry->d_name, &status, 0) == 0
                && S_ISREG(status.st_mode))
                total += std::size_t(status.st_size);
        }
        ::closedir(folder);
    }
    FcStrListDone(dirs);
    return total;
}

void buildFonts(FcConfig* config)
{
    requireMemory(cacheBytes(config) + BuildMemory);
    if (!FcConfigBuildFonts(config))
        throw std::bad_alloc(); // its one failure
}

// A configuration whose caches are only ever read. A font folder whose
// cache is missing or older than the folder, as right after fonts are
// installed, is scanned, and its new cache written into the first cache
// folder that can be written to or made: the user's, the system's as root.
// Named first, /dev/null is that folder for everyone, and nothing can be
// made in it; the caches are still found in the folders named after it.
Config newConfiguration()
{
    requireMemory(ParseMemory);
    constexpr char ReadOnlyCaches[] = "<fontconfig><cachedir>/dev/null</cachedir></fontconfig>";
    Config config(FcConfigCreate());
    if (!config
        || !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(ReadOnlyCaches), FcTrue))
        throw std::bad_alloc();
    return config;
}

// What fontconfig would load by itself, FONTCONFIG_FILE and the rest
// honoured, with read-only caches; none where it cannot be read.
Config buildWhole()
{
    Config config = newConfiguration();
    if (!FcConfigParseAndLoad(config.get(), nullptr, FcTrue))
        return nullptr;
    buildFonts(config.get());
    return config;
}

// A configuration made of xml, with read-only caches, its fonts read;
// none where fontconfig will not take it.
Config configurationOf(const std::string& xml)
{
    Config config = newConfiguration();
    if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue))
        return nullptr;
    buildFonts(config.get());
    return config;
}

// The files of all of config's fonts, sorted, each once.
std::vector<std::string> filesOf(FcConfig* config)
{
    std::vector<std::string> files;
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// The files of config's fonts of each of these families, in one pass over
// them all.
std::vector<std::vector<std::string>> filesOfEach(FcConfig* config, const std::vector<const char*>& families)
{
    // fontconfig folds ASCII as C does, and most names differ from the
    // families' in their first letter: those are told apart without it.
    const auto lower = [](FcChar8 c) { return c >= 'A' && c <= 'Z' ? FcChar8(c + ('a' - 'A')) : c; };
    std::vector<std::vector<std::string>> files(families.size());
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
            for (std::size_t f = 0; f < families.size(); ++f) {
                const auto* family = reinterpret_cast<const FcChar8*>(families[f]);
                if (name[0] < 0x80 && family[0] < 0x80 && lower(name[0]) != lower(family[0]))
                    continue;
                FcChar8* file = nullptr;
                if (FcStrCmpIgnoreCase(name, family) == 0
                    && FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                    files[f].emplace_back(reinterpret_cast<const char*>(file));
            }
        }
    }
    return files;
}

// The configuration of xml with its fonts cut to these files: their
// folders, and every other file turned away. Null where a name would need
// escaping, or it does not list exactly those files.
Config listingOnly(std::string xml, std::vector<std::string> files)
{
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const auto plain = [](std::string_view name) { return name.find_first_of("&<>\"*?[") == std::string_view::npos; };
    const std::size_t end = xml.rfind("</fontconfig>");
    if (end == std::string::npos || !std::all_of(files.begin(), files.end(), plain))
        return nullptr;
    std::set<std::string> folders;
    for (const std::string& file : files)
        folders.insert(fs::path(file).parent_path().string());
    std::string only;
    for (const std::string& folder : folders)
        only += "<dir>" + folder + "</dir>\n";
    only += "<selectfont><acceptfont>";
    for (const std::string& file : files)
        only += "<glob>" + file + "</glob>";
    only += "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont>\n";
    xml.insert(end, only);

    Config config = configurationOf(xml);
    if (config && filesOf(config.get()) != files)
        return nullptr;
    return config;
}

// The narrowed configuration, built; where Qt can be made to list its fonts
// again, cut to the windows' faces, with alone true. None where it cannot
// be made or some list of faces has nothing installed in it.
Config buildOwn(std::initializer_list<Faces> needed, bool& alone)
{
    alone = false;
    if (configuredElsewhere())
        return nullptr;
    const detail::Narrowed narrowed = detail::narrowedConfiguration(ConfigDir);
    // All the fonts of the system's configuration, to find the windows'
    // faces among; where Qt cannot be made to list them again, with the
    // rules too, as it starts on them all.
    Config whole = narrowed.rules.empty() ? nullptr : configurationOf(CanListAgain ? narrowed.fonts : narrowed.rules);
    if (!whole)
        return nullptr;
    // The windows' faces: of each list, the fonts of the first family installed.
    std::vector<const char*> families;
    for (Faces list : needed)
        families.insert(families.end(), list.begin(), list.end());
    const std::vector<std::vector<std::string>> files = filesOfEach(whole.get(), families);
    std::vector<std::string> faces;
    bool found = true;
    auto list = files.begin();
    for (Faces faceList : needed) {
        const auto end = list + std::ptrdiff_t(faceList.size());
        const auto first = std::find_if(list, end, [](const auto& each) { return !each.empty(); });
        found = found && first != end;
        if (first != end)
            faces.insert(faces.end(), first->begin(), first->end());
        list = end;
    }
    if (!found)
        return nullptr;
    if (!CanListAgain)
        return whole;
    // Qt lists every font of the configuration once, and matches each face
    // it makes against all of them: where it can be made to list them
    // again, it starts on the windows' faces alone; else on all the fonts,
    // with the rules.
    if (Config faceConfig = listingOnly(narrowed.drawing, faces)) {
        alone = true;
        return faceConfig;
    }
    return configurationOf(narrowed.rules);
}

// Makes config current, where there is one.
bool makeCurrent(const Config& config)
{
    return config && FcConfigSetCurrent(config.get());
}

} // namespace

namespace detail {

Span includeOf(std::string_view xml, const fs::path& base, const fs::path& folder)
{
    constexpr std::string_view Open = "<include", Close = "</include>", CommentOpen = "<!--", CommentClose = "-->";
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::error_code error;
    for (std::size_t at = 0; (at = xml.find('<', at)) != std::string_view::npos;) {
        if (xml.substr(at).starts_with(CommentOpen)) {
            const std::size_t end = xml.find(CommentClose, at + CommentOpen.size());
            if (end == std::string_view::npos)
                break;
            at = end + CommentClose.size();
            continue;
        }
        const std::size_t tagEnd = xml.find('>', at);
        if (tagEnd == std::string_view::npos)
            break;
        const std::string_view tag = xml.substr(at, tagEnd - at);
        const bool include = tag.starts_with(Open) && (tag.size() == Open.size() || space(tag[Open.size()]));
        // An include with a prefix is relative to the user's folders, and
        // an empty one names nothing.
        if (!include || tag.ends_with('/') || tag.find("prefix") != std::string_view::npos) {
            at = tagEnd + 1;
            continue;
        }
        const std::size_t closeAt = xml.find(Close, tagEnd);
        if (closeAt == std::string_view::npos)
            break;
        std::string_view named = xml.substr(tagEnd + 1, closeAt - tagEnd - 1);
        while (!named.empty() && space(named.front()))
            named.remove_prefix(1);
        while (!named.empty() && space(named.back()))
            named.remove_suffix(1);
        if (!named.empty() && named.front() != '~' && fs::equivalent(base / named, folder, error))
            return {at, closeAt + Close.size()};
        at = closeAt + Close.size();
    }
    return {};
}

namespace {

// The value of an attribute of a tag; empty where it has none.
std::string_view attribute(std::string_view tag, std::string_view name)
{
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        std::size_t next = at + name.size();
        while (next < tag.size() && (tag[next] == ' ' || tag[next] == '\t' || tag[next] == '\r' || tag[next] == '\n'))
            ++next;
        if (next >= tag.size() || tag[next] != '=')
            continue;
        const std::size_t open = tag.find_first_of("\"'", next);
        const std::size_t close = open == std::string_view::npos ? open : tag.find(tag[open], open + 1);
        if (close != std::string_view::npos)
            return tag.substr(open + 1, close - open - 1);
    }
    return {};
}

// The include whose start tag, tag, ends at end.
Include includeAt(std::string_view xml, std::size_t end, std::string_view tag)
{
    const std::size_t close = xml.find("</include>", end);
    std::string_view named = xml.substr(end + 1, close == std::string_view::npos ? 0 : close - end - 1);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!named.empty() && space(named.front()))
        named.remove_prefix(1);
    while (!named.empty() && space(named.back()))
        named.remove_suffix(1);
    return {std::string(named), std::string(attribute(tag, "prefix")), attribute(tag, "ignore_missing") == "yes"};
}

} // namespace

Reach reachOf(std::string_view xml)
{
    // What Qt reads of fontconfig's match for a face it draws: how to hint
    // and smooth it. Every other property of the match it leaves alone.
    constexpr std::array<std::string_view, 5> ReadByQt{"antialias", "autohint", "hintstyle", "lcdfilter", "rgba"};
    // Elements that change more than the properties of a match: the
    // folders, the fonts, other files and the configuration itself.
    constexpr std::array<std::string_view, 6> Beyond{"dir",       "cachedir",   "selectfont",
                                                     "remap-dir", "reset-dirs", "config"};
    // Elements whose rules read a property: a test, or its value.
    constexpr std::array<std::string_view, 2> Reading{"test", "name"};
    const auto among = [](const auto& list, std::string_view word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };

    Reach reach;
    // A reference may spell any name.
    reach.fonts = xml.find('&') != std::string_view::npos;
    bool reads = false, rules = false;
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            at = xml.find("-->", at);
            continue;
        }
        // Character data may hide any text.
        reach.fonts = reach.fonts || rest.starts_with("<![CDATA[");
        const std::string_view tag = rest.substr(1, rest.find('>') - 1);
        at += 1 + tag.size();
        if (tag.starts_with('/'))
            continue; // an end tag, half of all tags, names nothing
        std::size_t end = 0;
        while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\r' && tag[end] != '\n'
               && tag[end] != '/')
            ++end;
        const std::string_view element = tag.substr(0, end);
        // Attribute values: what a rule edits or tests, and what it targets.
        bool scanning = false;
        for (std::size_t open = end; open < tag.size(); ++open) {
            if (tag[open] != '"' && tag[open] != '\'')
                continue;
            const std::size_t close = tag.find(tag[open], open + 1);
            if (close == std::string_view::npos)
                break;
            const std::string_view value = tag.substr(open + 1, close - open - 1);
            reach.drawing = reach.drawing || among(ReadByQt, value);
            scanning = scanning || value == "scan";
            open = close;
        }
        reach.fonts = reach.fonts || among(Beyond, element) || (element == "match" && scanning);
        if (element == "include" && !tag.ends_with('/'))
            reach.includes.push_back(includeAt(xml, at, tag));
        reads = reads || among(Reading, element);
        rules = rules || (element == "match" && !scanning);
    }
    // Rules for scanning see only what fonts hold as they are read.
    reach.reads = reads && rules;
    return reach;
}

bool takesNothing(const Include& include, const fs::path& base, const fs::path& from)
{
    if (!include.optional || include.named.empty())
        return include.named.empty();
    const std::string home = environment("HOME");
    fs::path path;
    if (include.prefix == "xdg") {
        const std::string config = environment("XDG_CONFIG_HOME");
        if (config.empty() && home.empty())
            return true; // fontconfig finds no such folder either
        path = (config.empty() ? fs::path(home) / ".config" : fs::path(config)) / include.named;
    } else if (include.prefix == "relative") {
        path = from / include.named;
    } else if (!include.prefix.empty() && include.prefix != "default") {
        return false; // a folder this program does not look in
    } else if (include.named.front() == '~') {
        if (home.empty())
            return true;
        path = home + include.named.substr(1);
    } else {
        path = base / include.named;
    }
    return !exists(path.string());
}

std::optional<std::string_view> rootContent(std::string_view xml)
{
    constexpr std::string_view Root = "<fontconfig";
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            at = xml.find("-->", at);
        } else if (rest.starts_with(Root) && rest.size() > Root.size()
                   && std::string_view(" \t\r\n>").find(rest[Root.size()]) != std::string_view::npos) {
            const std::size_t open = xml.find('>', at), close = xml.rfind("</fontconfig>");
            if (open == std::string_view::npos || close == std::string_view::npos || close < open)
                return std::nullopt;
            return xml.substr(open + 1, close - open - 1);
        } else if (!rest.starts_with("<?") && !rest.starts_with("<!DOCTYPE")) {
            return std::nullopt;
        }
        if (at == std::string_view::npos)
            return std::nullopt;
    }
    return std::nullopt;
}

std::string fontElementsOf(std::string_view xml, Span skip, std::string_view inserted, bool folders)
{
    // What changes neither the folders nor the fonts: rules of patterns and
    // faces, aliases, descriptions, and settings such as the rescan time.
    constexpr std::array<std::string_view, 4> Dropped{"match", "alias", "description", "config"};
    std::string elements;
    const std::size_t root = xml.find("<fontconfig");
    std::size_t at = root == std::string_view::npos ? root : xml.find('>', root);
    while (at != std::string_view::npos && (at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            at = xml.find("-->", at);
            continue;
        }
        if (rest.starts_with("</"))
            break; // the end of the root
        const std::size_t tagEnd = xml.find('>', at);
        if (tagEnd == std::string_view::npos)
            break;
        const std::string_view tag = xml.substr(at + 1, tagEnd - at - 1);
        const std::string element(tag.substr(0, tag.find_first_of(" \t\r\n/")));
        // The same element never lies within itself.
        const std::size_t close = tag.ends_with('/') ? tagEnd : xml.find("</" + element + ">", tagEnd);
        const std::size_t end = close == std::string_view::npos ? xml.size() : xml.find('>', close) + 1;
        const bool scanning = tag.find("\"scan\"") != std::string_view::npos
            || tag.find("'scan'") != std::string_view::npos;
        const bool dropped = (std::find(Dropped.begin(), Dropped.end(), element) != Dropped.end() && !scanning)
            || (!folders && element == "dir");
        if (at == skip.begin)
            elements += inserted;
        else if (!dropped)
            elements.append(xml.substr(at, end - at)).push_back('\n');
        at = end;
    }
    return elements;
}

Narrowed narrowedConfiguration(const fs::path& configDir)
{
    std::string xml = contents(configDir / "fonts.conf").value_or(std::string());
    const fs::path confD = configDir / "conf.d";
    const Span include = includeOf(xml, configDir, confD);
    if (include.begin == std::string::npos)
        return {};

    // fontconfig's own choice and order: names that start with a digit and
    // end in .conf, sorted bytewise.
    std::vector<std::string> names;
    DIR* folder = ::opendir(confD.c_str());
    if (!folder)
        return {};
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (std::isdigit(static_cast<unsigned char>(name.front())) && name.ends_with(".conf"))
            names.emplace_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());

    // Each file of the other layers is read for what it names, and taken in
    // where that can matter; where a rule taken in reads what another file
    // may set, every file of those layers is. One this program cannot read
    // is taken in, for fontconfig to meet as it would.
    const std::string prefix = confD.string() + '/';
    std::string rules, fonts, all;
    bool reads = false;
    for (const std::string& name : names) {
        if (name.find_first_of("&<>\"") != std::string::npos)
            return {}; // would need escaping; not worth it for so odd a name
        if (mapsNamesOnly(std::atoi(name.c_str())))
            continue;
        const std::string path = prefix + name;
        const std::string element = "<include ignore_missing=\"yes\">" + path + "</include>\n";
        const std::optional<std::string> text = contents(path);
        Reach reach = text ? reachOf(*text) : Reach{true, true, false, {}};
        // An include of what is not there changes nothing.
        reach.fonts = reach.fonts
            || std::any_of(reach.includes.begin(), reach.includes.end(),
                           [&](const auto& include) { return !takesNothing(include, configDir, confD); });
        // Its elements written in as they stand save fontconfig a file to
        // open and a parser to make, where nothing in them depends on being
        // read from the file itself: references it defines, includes beside it.
        const std::optional<std::string_view> inner = text && reach.includes.empty()
                && text->find('&') == std::string::npos
            ? rootContent(*text)
            : std::nullopt;
        const std::string taken = inner ? std::string(*inner) + '\n' : element;
        all += element;
        if (reach.fonts || reach.drawing)
            rules += taken;
        if (reach.fonts)
            fonts += taken;
        reads = reads || ((reach.fonts || reach.drawing) && reach.reads);
    }
    Narrowed narrowed;
    narrowed.fonts = "<fontconfig>\n" + fontElementsOf(xml, include, fonts) + "</fontconfig>\n";
    // Listing the faces alone, it needs none of fonts.conf's folders.
    narrowed.drawing = "<fontconfig>\n" + fontElementsOf(xml, include, rules, false) + "</fontconfig>\n";
    xml.replace(include.begin, include.end - include.begin, reads ? all : rules);
    narrowed.rules = std::move(xml);
    // A rule that reads may see what fonts.conf's rules set, too.
    if (reads)
        narrowed.fonts = narrowed.drawing = narrowed.rules;
    return narrowed;
}

} // namespace detail

bool useOwnConfiguration(std::initializer_list<Faces> needed)
{
    bool alone = false;
    s_own = makeCurrent(buildOwn(needed, alone));
    s_facesAlone = s_own && alone;
    if (!s_own)
        makeCurrent(buildWhole());
    // Should Qt have listed fonts already, it lists them again from this one.
    if (qGuiApp)
        listAgain();
    return s_own;
}

void useSystemConfiguration()
{
    if (!s_own)
        return;
    s_own = false;
    makeCurrent(buildWhole());
    // What Qt listed lacks what a fallback or the desktop's default face
    // needs: it lists the whole configuration as it next needs a font.
    if (std::exchange(s_facesAlone, false))
        listAgain();
}

void coverText(QStringView text, const QList<QFont>& fonts)
{
    if (!s_own)
        return;
    // Each character once: the names and abilities repeat most of theirs.
    std::bitset<0x10000> seen;
    std::vector<char32_t> characters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Qt seeks no fallback face for line breaks.
        if (c == '\n' || c == '\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        const bool again = c < seen.size() ? seen.test(c)
                                           : std::find(characters.begin(), characters.end(), c) != characters.end();
        if (again)
            continue;
        if (c < seen.size())
            seen.set(c);
        characters.push_back(c);
    }
    for (const QFont& font : fonts) {
        const QRawFont face = QRawFont::fromFont(font);
        if (!std::all_of(characters.begin(), characters.end(),
                         [&face](char32_t c) { return face.supportsCharacter(c); })) {
            useSystemConfiguration();
            return;
        }
    }
}

void release()
{
    FcFini();
}

} // namespace fontsetup
