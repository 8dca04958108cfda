// SPDX-License-Identifier: MIT
// The font configuration the program starts on.
//
// fontconfig's own start parses some seventy XML files, and most of their
// rules only map names to faces (metric aliases, generic families and their
// preferred faces) or set what Qt never reads of a match (hinting by size,
// synthesis). The windows name installed faces, so the program starts on
// the system's configuration without those rules wherever that gives the
// same faces and the same look, and loads the whole configuration as soon
// as anything needs a name mapped or a fallback face.
#pragma once

#include <QFont>
#include <QList>
#include <QStringView>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fontsetup {

// Faces in order of preference; the windows take the first one installed.
using Faces = std::span<const char* const>;

// Before QApplication: makes the narrowed configuration current when the
// system's is the one fontconfig would load (no other file named in the
// environment, no configuration of the user or the site) and every list
// has an installed face. Where Qt can be told to list its fonts again
// (its platform header is there), that configuration lists the windows'
// faces alone, all that the first frame draws. True when it did; otherwise
// the whole configuration is current. Either reads the font caches and
// writes none: a font folder newer than its cache is scanned at every
// start instead. Throws std::bad_alloc, here and wherever a configuration
// is made, where the memory free cannot take what fontconfig is about to
// parse and map: fontconfig itself does not survive running out.
bool useOwnConfiguration(std::initializer_list<Faces> needed);

// Makes fontconfig's whole configuration current, from here on, with all
// its fonts and the caches read-only too.
void useSystemConfiguration();

// Text that the faces of these fonts cannot draw whole takes fallback
// faces, which only the whole configuration chooses as the desktop does:
// switches to it in time.
void coverText(QStringView text, const QList<QFont>& fonts);

// Gives back all that fontconfig holds, for an end without Qt's teardown,
// which would otherwise do it. Nothing may draw text afterwards.
void release();

// Where in a text a part of it lies; npos for none.
struct Span {
    std::size_t begin = std::string::npos, end = std::string::npos;
    bool operator==(const Span&) const = default;
};

namespace detail {
// The element of a configuration file that includes folder, by what it
// names, however it is written: a path relative to base or absolute, any
// attributes but a prefix, any white space around it. Commented-out
// elements do not count.
Span includeOf(std::string_view xml, const std::filesystem::path& base, const std::filesystem::path& folder);

// What an include element names, as it is written.
struct Include {
    std::string named, prefix;
    bool optional = false; // ignore_missing="yes"
    bool operator==(const Include&) const = default;
};

// What a configuration file can change, by what its text names, read
// without parsing it.
struct Reach {
    bool fonts = false;            // the folders, the fonts or the configuration: or text it cannot read
    bool drawing = false;          // a property of a match that Qt reads, of how to draw a face
    bool reads = false;            // a rule not for scanning that tests or reads a property, which another file may set
    std::vector<Include> includes; // the other files it takes in
    bool operator==(const Reach&) const = default;
};
Reach reachOf(std::string_view xml);

// Whether an include takes in nothing: a file or folder, missing and
// allowed to be, where fontconfig looks for it (the user's configuration
// folder for prefix="xdg", the home for ~, base for a relative name, and
// beside the including file, in from, for prefix="relative").
bool takesNothing(const Include& include, const std::filesystem::path& base, const std::filesystem::path& from);

// What a configuration file holds inside its root element; nothing where
// anything but the declaration, the document type and comments comes first.
std::optional<std::string_view> rootContent(std::string_view xml);

// The top-level elements of a configuration that can decide which fonts it
// lists, in their order: all but rules (other than for scanning), aliases,
// descriptions and its own settings, and the font folders too where
// folders is false; in place of the element at skip, inserted.
std::string fontElementsOf(std::string_view xml, Span skip, std::string_view inserted, bool folders = true);
// The narrowed configuration of the one in configDir: its fonts.conf with
// its conf.d cut to the files that can change what the windows draw
// (rules); of it, what decides which fonts there are (fonts); and those
// with the rules but fonts.conf's own, which only rename families, and its
// font folders (drawing, for the faces' folders to be added to). Empty
// where fonts.conf does not take in conf.d by one plain include.
struct Narrowed {
    std::string rules, fonts, drawing;
};
Narrowed narrowedConfiguration(const std::filesystem::path& configDir);
} // namespace detail

} // namespace fontsetup
