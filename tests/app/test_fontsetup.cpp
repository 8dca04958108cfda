// SPDX-License-Identifier: MIT
// When the program starts on its own font configuration, and that this one
// finds every font the system's finds and gives the window's faces the same
// rendering; when it must not, and the switch to the whole configuration.
#include "fontsetup.h"
#include "listing.h"
#include "look/faces.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using FileSet = std::set<std::string>;

// Lets unique_ptr give back a configuration through fontconfig's own function.
struct FcConfigFree {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using ConfigPtr = std::unique_ptr<FcConfig, FcConfigFree>;

// A configuration that writes no cache: the first cache folder that can be
// written to is where fontconfig puts the cache of a folder it scanned, and
// nothing can be made in /dev/null. The user's fonts that the tests add
// have none, and as root the system's cache folder would get one.
ConfigPtr readOnlyCaches()
{
    ConfigPtr config(FcConfigCreate());
    const auto xml = reinterpret_cast<const FcChar8*>("<fontconfig><cachedir>/dev/null</cachedir></fontconfig>");
    if (!config || !FcConfigParseAndLoadFromMemory(config.get(), xml, FcTrue))
        return nullptr;
    return config;
}

// What fontconfig loads by itself, from the environment as it is now.
ConfigPtr systemConfiguration()
{
    ConfigPtr config = readOnlyCaches();
    if (!config || !FcConfigParseAndLoad(config.get(), nullptr, FcTrue) || !FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}

// The files a configuration was read from. The strings are copied, so the set outlives the
// configuration, and as a set it compares without regard to load order.
FileSet configFiles(FcConfig* config)
{
    FileSet files;
    FcStrList* list = FcConfigGetConfigFiles(config);
    while (FcChar8* file = FcStrListNext(list))
        files.insert(reinterpret_cast<const char*>(file));
    FcStrListDone(list);
    return files;
}

// The fonts a pattern lists, as FILE#INDEX; the pattern is taken.
FileSet listedFiles(FcConfig* config, FcPattern* pattern)
{
    FileSet files;
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        files.insert(std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return files;
}

FileSet fontFiles(FcConfig* config)
{
    return listedFiles(config, FcPatternCreate());
}

// The face and everything about its rendering that a request for the
// family gets, as Qt asks for it.
QString match(FcConfig* config, const char* family, double pixels, int weight)
{
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_PIXEL_SIZE, FcTypeDouble, pixels,
                                        FC_WEIGHT, FcTypeInteger, weight, nullptr);
    // The order is fontconfig's: first the configuration's rules on the request, then defaults for
    // what is still unset, then the match. Skipping either step would give a result that an
    // ordinary request does not get.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return {};
    // The matched pattern written out as text, so that a single string comparison covers the file
    // and the rendering properties together. The string is malloc'ed, hence free and not delete.
    FcChar8* text = FcNameUnparse(found);
    QString unparsed = QString::fromUtf8(reinterpret_cast<const char*>(text));
    std::free(text);
    FcPatternDestroy(found);
    return unparsed;
}

// Lists instead of matching: FcFontMatch falls back to the nearest font, so it can't tell that a
// family is missing.
bool installed(FcConfig* config, const char* family)
{
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// The fonts of one family, as FILE#INDEX.
FileSet familyFiles(FcConfig* config, const char* family)
{
    return listedFiles(config, FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr));
}

// The families the windows draw in: of each list, the first installed.
std::vector<const char*> windowFaces(FcConfig* config)
{
    std::vector<const char*> faces;
    for (fontsetup::Faces list : {fontsetup::Faces(look::SansFaces), fontsetup::Faces(look::ArialFaces)}) {
        const auto first = std::find_if(list.begin(), list.end(),
                                        [config](const char* family) { return installed(config, family); });
        if (first != list.end())
            faces.push_back(*first);
    }
    return faces;
}

// A file of the window's first face, to install again as a user would.
QString faceFile(FcConfig* config)
{
    const std::vector<const char*> faces = windowFaces(config);
    const FileSet files = faces.empty() ? FileSet() : familyFiles(config, faces.front());
    return files.empty() ? QString() : QString::fromStdString(files.begin()->substr(0, files.begin()->rfind('#')));
}

// A TrueType font file of the system's, of none of these families.
QString otherFontFile(FcConfig* config, const std::vector<const char*>& families)
{
    FileSet taken;
    for (const char* family : families)
        taken.merge(familyFiles(config, family));
    for (const std::string& file : fontFiles(config)) {
        QString path = QString::fromStdString(file.substr(0, file.rfind('#')));
        if (!taken.count(file) && path.endsWith(u".ttf"_s))
            return path;
    }
    return {};
}

// The first family fontconfig names for the font in file.
QString familyOfFile(const QString& file)
{
    FcPattern* font = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(QFile::encodeName(file).constData()), 0, nullptr,
                                      nullptr);
    FcChar8* family = nullptr;
    QString name = font && FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch
        ? QString::fromUtf8(reinterpret_cast<const char*>(family))
        : QString();
    if (font)
        FcPatternDestroy(font);
    return name;
}

// Whether Qt lists a family, by its name alone or, where more than one
// foundry makes it, with each foundry's.
bool listsFamily(const QStringList& families, const QString& family)
{
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& listed) { return listed == family || listed.startsWith(family + u" ["_s); });
}

// Whether the configuration the program starts on lists the windows' faces
// alone: where Qt can be told to list the fonts again.
#if VELMORA_HAVE_QPA_FONTS
constexpr bool FacesAlone = true;
#else
constexpr bool FacesAlone = false;
#endif

// A list whose only family is one that no machine is expected to have.
const std::array<const char*, 1> Nowhere{"Velmora Nonesuch Sans"};

QStringList cacheDirs(FcConfig* config)
{
    QStringList dirs;
    FcStrList* list = FcConfigGetCacheDirs(config);
    while (FcChar8* dir = FcStrListNext(list))
        dirs << QFile::decodeName(reinterpret_cast<const char*>(dir));
    FcStrListDone(list);
    return dirs;
}

// What a row of choice sets up before the program chooses. MissingFaces changes the lists passed
// in, the others the environment or the home.
enum class Setting { None, FontconfigFile, FontconfigPath, UserConfig, UserConfD, OldUserConfig, MissingFaces };

} // namespace

class TestFontSetup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choice_data();
    void choice();
    void ownListsTheFacesInEveryFolder();
    void ownDrawsTheFacesAsSystem();
    void textOutsideTheFaces_data();
    void textOutsideTheFaces();
    void staleCacheWritesNothing_data();
    void staleCacheWritesNothing();
    void confDIncludeFoundHoweverWritten_data();
    void confDIncludeFoundHoweverWritten();
    void fileTakenInByWhatItNames_data();
    void fileTakenInByWhatItNames();
    void fontElementsCopied_data();
    void fontElementsCopied();
    void includeOfWhatIsMissing_data();
    void includeOfWhatIsMissing();
    void rootContentOfAFile_data();
    void rootContentOfAFile();
    void narrowedFromTheSystems();

private:
    // The folder that HOME points to during a case; destroying it deletes it from the disk.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestFontSetup::init()
{
    // A home of its own for each case: no configuration, no fonts of the user.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // Each of these would lead fontconfig past HOME, to the configuration, fonts or cache of
    // whoever runs the test.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FONTCONFIG_FILE",
                                 "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
        qunsetenv(variable);
    if (QFile::exists(u"/etc/fonts/local.conf"_s))
        QSKIP("this machine has a site configuration, so the program always loads the whole one");
}

void TestFontSetup::cleanup()
{
    m_home.reset();
}

void TestFontSetup::choice_data()
{
    QTest::addColumn<Setting>("setting");
    // What useOwnConfiguration must return. A single thing configured, or a list without an
    // installed face, is enough for false.
    QTest::addColumn<bool>("own");

    QTest::newRow("nothing configured") << Setting::None << true;
    QTest::newRow("FONTCONFIG_FILE names a file") << Setting::FontconfigFile << false;
    QTest::newRow("FONTCONFIG_PATH names a folder") << Setting::FontconfigPath << false;
    QTest::newRow("the user's fonts.conf") << Setting::UserConfig << false;
    QTest::newRow("the user's conf.d") << Setting::UserConfD << false;
    QTest::newRow("the user's ~/.fonts.conf") << Setting::OldUserConfig << false;
    QTest::newRow("no face of a list installed") << Setting::MissingFaces << false;
}

void TestFontSetup::choice()
{
    QFETCH(Setting, setting);
    QFETCH(bool, own);

    const QDir home(m_home->path());
    // Valid but without rules: the file's presence alone must lead to the whole configuration,
    // whatever it says.
    const QByteArray config = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    // Creates the folders on the way, as the home starts empty. The file closes when the lambda
    // ends, so its content is on the disk before the choice is made.
    auto write = [&](const QString& path) {
        QVERIFY(home.mkpath(QFileInfo(home.filePath(path)).path()));
        QFile file(home.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(config) == config.size());
    };
    switch (setting) {
    case Setting::None:
    case Setting::MissingFaces:
        break;
    case Setting::FontconfigFile:
        // No file is written in the two cases with a variable; the variable being set is what they
        // test.
        qputenv("FONTCONFIG_FILE", "fonts.conf");
        break;
    case Setting::FontconfigPath:
        qputenv("FONTCONFIG_PATH", "/etc/fonts");
        break;
    case Setting::UserConfig:
        write(u".config/fontconfig/fonts.conf"_s);
        break;
    case Setting::UserConfD:
        write(u".config/fontconfig/conf.d/10-mine.conf"_s);
        break;
    case Setting::OldUserConfig:
        write(u".fonts.conf"_s);
        break;
    }

    // The first list is the same in both calls, so the second alone decides the MissingFaces row.
    const bool chosen = setting == Setting::MissingFaces
        ? fontsetup::useOwnConfiguration({look::SansFaces, Nowhere})
        : fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces});
    QCOMPARE(chosen, own);
    if (chosen) {
        // Fewer files than the system's, all of them among the system's.
        const FileSet ownFiles = configFiles(FcConfigGetCurrent());
        const FileSet systemFiles = configFiles(systemConfiguration().get());
        // Together with the loop below this demands a proper subset: strictly fewer files, and
        // none that the system's lacks.
        QVERIFY(ownFiles.size() < systemFiles.size());
        for (const std::string& file : ownFiles)
            QVERIFY2(systemFiles.count(file), file.c_str());
    }
}

void TestFontSetup::ownListsTheFacesInEveryFolder()
{
    const ConfigPtr before = systemConfiguration();
    const std::vector<const char*> faces = windowFaces(before.get());
    QVERIFY2(faces.size() == 2, "a list of the window's faces has none installed");
    const QString face = QString::fromStdString(*familyFiles(before.get(), faces.front()).begin()).section(u'#', 0, 0);
    const QString other = otherFontFile(before.get(), faces);
    QVERIFY2(!other.isEmpty(), "no TrueType font installed beside the window's faces");

    // A face and another font that the user installed, in both of the user's font folders.
    const QDir home(m_home->path());
    QStringList userFaces, userOthers;
    for (const QString& folder : {u".fonts"_s, u".local/share/fonts"_s}) {
        QVERIFY(home.mkpath(folder));
        userFaces << home.filePath(folder + u"/face.ttf"_s);
        userOthers << home.filePath(folder + u"/other.ttf"_s);
        QVERIFY(QFile::copy(face, userFaces.back()) && QFile::copy(other, userOthers.back()));
    }

    QVERIFY(fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces}));
    FcConfig* own = FcConfigGetCurrent();
    const ConfigPtr system = systemConfiguration();

    // Every font of the faces that the system lists, the user's too; where
    // Qt can list the fonts again, nothing else.
    FileSet faceFiles;
    for (const char* family : faces)
        faceFiles.merge(familyFiles(system.get(), family));
    const FileSet ownFiles = fontFiles(own);
    QCOMPARE(ownFiles, FacesAlone ? faceFiles : fontFiles(system.get()));
    for (const QString& copy : userFaces)
        QVERIFY2(ownFiles.count(QFile::encodeName(copy).toStdString() + "#0"), qPrintable(copy));
    for (const QString& copy : userOthers)
        QCOMPARE(ownFiles.count(QFile::encodeName(copy).toStdString() + "#0"), FacesAlone ? 0u : 1u);
}

void TestFontSetup::ownDrawsTheFacesAsSystem()
{
    QVERIFY(fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces}));
    FcConfig* own = FcConfigGetCurrent();
    const ConfigPtr system = systemConfiguration();
    const std::vector<const char*> faces = windowFaces(system.get());
    QVERIFY2(faces.size() == 2, "a list of the window's faces has none installed");

    // The same font, drawn the same way.
    for (const char* family : faces) {
        for (double pixels : {11.0, 13.0, 24.0}) {
            for (int weight : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD})
                QCOMPARE(match(own, family, pixels, weight), match(system.get(), family, pixels, weight));
        }
    }

    // Qt knows the faces; another font only where it lists every one.
    const QStringList qtFamilies = QFontDatabase::families();
    for (const char* family : faces)
        QVERIFY2(qtFamilies.contains(QString::fromUtf8(family)), family);
    const QString other = familyOfFile(otherFontFile(system.get(), faces));
    QVERIFY(!other.isEmpty());
    QCOMPARE(listsFamily(qtFamilies, other), !FacesAlone);
}

void TestFontSetup::textOutsideTheFaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");

    // Line breaks and text the faces have keep the narrowed configuration.
    QTest::newRow("names, line breaks") << u"Aldreni, Esquelle\nVale Warden\r\n\u00C6thel\u2028"_s << false;
    // A character they lack needs the whole one, for its fallback faces,
    // however often the faces' own come before it.
    QTest::newRow("a script they lack") << u"Aldreni \u0540\u0561\u0575\u0584"_s << true;
    QTest::newRow("beyond the first plane, late")
        << u"Aldreni "_s.repeated(50) + QString::fromUcs4(U"\U0001D400") + u" Aldreni"_s << true;
}

void TestFontSetup::textOutsideTheFaces()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QVERIFY(fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces}));
    FcConfig* own = FcConfigGetCurrent();
    fontsetup::coverText(text, {look::windowFont(), look::civFont()});
    QCOMPARE(FcConfigGetCurrent() != own, whole);
    if (!whole)
        return;

    // And Qt lists all of its fonts.
    QCOMPARE(configFiles(FcConfigGetCurrent()), configFiles(systemConfiguration().get()));
    const QStringList qtFamilies = QFontDatabase::families();
    for (const std::string& file : fontFiles(FcConfigGetCurrent())) {
        const QString family = familyOfFile(QString::fromStdString(file.substr(0, file.rfind('#'))));
        QVERIFY2(family.isEmpty() || listsFamily(qtFamilies, family), qPrintable(family));
    }

    FcConfig* system = FcConfigGetCurrent();
    fontsetup::useSystemConfiguration(); // once is enough
    QCOMPARE(FcConfigGetCurrent(), system);
}

void TestFontSetup::staleCacheWritesNothing_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<bool>("whole"); // switched to the whole configuration afterwards
    QTest::newRow("the narrowed configuration") << Setting::None << false;
    QTest::newRow("the narrowed one, then the whole one") << Setting::None << true;
    QTest::newRow("the whole one, as FONTCONFIG_FILE is set") << Setting::FontconfigFile << false;
}

// A font folder of the user's newer than its cache, as right after a font
// is installed there: the new font is found, and no cache is written,
// neither the user's nor, as root, the system's.
void TestFontSetup::staleCacheWritesNothing()
{
    QFETCH(Setting, setting);
    QFETCH(bool, whole);
    // One of the window's faces, which the narrowed configuration lists too.
    const QString font = faceFile(systemConfiguration().get());
    QVERIFY2(!font.isEmpty(), "none of the window's faces is installed");
    const QDir home(m_home->path());
    const QString fonts = home.filePath(u".local/share/fonts"_s), cache = home.filePath(u".cache/fontconfig"_s);
    QVERIFY(QDir().mkpath(fonts) && QDir().mkpath(cache));
    QVERIFY(QFile::copy(font, fonts + u"/mine.ttf"_s));
    {
        // Its cache, as fc-cache makes it in the user's cache folder.
        const ConfigPtr maker(FcConfigCreate());
        const QByteArray xml = "<fontconfig><dir>" + fonts.toHtmlEscaped().toUtf8() + "</dir><cachedir>"
            + cache.toHtmlEscaped().toUtf8() + "</cachedir></fontconfig>";
        QVERIFY(FcConfigParseAndLoadFromMemory(maker.get(), reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue)
                && FcConfigBuildFonts(maker.get()));
    }
    const QStringList caches = QDir(cache).entryList({u"*.cache-*"_s}, QDir::Files);
    QCOMPARE(caches.size(), 1);
    const QString later = fonts + u"/later.ttf"_s;
    QVERIFY(QFile::copy(font, later));
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(fonts).constData(), times, 0) == 0);
    const QStringList before = common::listing(home.path());
    const QStringList systemCaches = cacheDirs(systemConfiguration().get());
    for (const QString& dir : systemCaches)
        QVERIFY2(dir == cache || !QFile::exists(dir + u'/' + caches.front()), qPrintable(dir));

    if (setting == Setting::FontconfigFile)
        qputenv("FONTCONFIG_FILE", "fonts.conf");
    QCOMPARE(fontsetup::useOwnConfiguration({look::SansFaces, look::ArialFaces}), setting == Setting::None);
    if (whole)
        fontsetup::useSystemConfiguration();

    for (const QString& dir : systemCaches) {
        const QString written = dir + u'/' + caches.front();
        if (dir != cache && QFile::exists(written)) {
            QFile::remove(written);
            QFAIL(qPrintable(u"wrote "_s + written));
        }
    }
    QCOMPARE(common::listing(home.path()), before);
    QVERIFY(fontFiles(FcConfigGetCurrent()).count(QFile::encodeName(later).toStdString() + "#0"));
}

// A distribution may write the include of conf.d any way XML allows; only
// the element that names that folder is replaced.
void TestFontSetup::confDIncludeFoundHoweverWritten_data()
{
    // The three columns are joined into one text. Rows that must find nothing put all of it into
    // before and leave element empty.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("element"); // the one found; empty for none
    QTest::addColumn<QString>("after");

    const QString standard = u"<include ignore_missing=\"yes\">conf.d</include>"_s;
    QTest::newRow("as Debian writes it") << u"<dir>/usr/share/fonts</dir>\n"_s << standard << u"\n<cachedir/>"_s;
    QTest::newRow("other attributes and quotes")
        << QString() << u"<include\n    ignore_missing='yes' >conf.d</include>"_s << QString();
    // Line breaks, a tab and a closing slash still name the same folder.
    QTest::newRow("white space around the name") << QString() << u"<include>\n\tconf.d/ \n</include>"_s << QString();
    QTest::newRow("an absolute path") << QString() << u"<include>@BASE@/conf.d</include>"_s << QString();
    // The search must pass over a commented include and one of another folder before it reaches
    // the right one.
    QTest::newRow("after one commented out")
        << u"<!-- <include>conf.d</include> -->\n<include>other.d</include>\n"_s << standard << QString();
    QTest::newRow("only commented out") << u"<!--"_s + standard + u"-->"_s << QString() << QString();
    // The prefix makes the same name mean a folder of the user's, not the one beside the system's
    // file.
    QTest::newRow("relative to the user's folders")
        << u"<include prefix=\"xdg\">conf.d</include>"_s << QString() << QString();
    QTest::newRow("another folder") << u"<include ignore_missing=\"yes\">conf.avail</include>"_s << QString()
                                    << QString();
    // The name begins with "include" but goes on, so comparing only its start would wrongly accept
    // it.
    QTest::newRow("an element of another name") << u"<includes>conf.d</includes>"_s << QString() << QString();
    QTest::newRow("none") << u"<fontconfig><dir>/usr/share/fonts</dir></fontconfig>"_s << QString() << QString();
}

void TestFontSetup::confDIncludeFoundHoweverWritten()
{
    QFETCH(QString, before);
    QFETCH(QString, element);
    QFETCH(QString, after);
    const QDir base(m_home->path());
    // All three folders exist, so a row that finds nothing does so for how the element is written
    // or what it names, not because a folder is missing.
    QVERIFY(base.mkpath(u"conf.d"_s) && base.mkpath(u"other.d"_s) && base.mkpath(u"conf.avail"_s));
    // The data function runs before init has made the home, so the row holds a placeholder that is
    // filled in here.
    element.replace(u"@BASE@"_s, base.path());

    const std::string xml = (u"<fontconfig>\n"_s + before + element + after + u"\n</fontconfig>\n"_s).toStdString();
    const std::filesystem::path dir = QFile::encodeName(base.path()).toStdString();
    const fontsetup::Span found = fontsetup::detail::includeOf(xml, dir, dir / "conf.d");
    if (element.isEmpty()) {
        QCOMPARE(found, fontsetup::Span{});
    } else {
        // Checked first, as substr throws when it starts at npos.
        QVERIFY(found.begin != std::string::npos);
        // The end is one past the element. In the white space row the first line takes 13 bytes
        // and the element 30, so the span is 13 to 43.
        QCOMPARE(QString::fromStdString(xml.substr(found.begin, found.end - found.begin)), element);
    }
}

// A file of conf.d counts for what its rules can change: how Qt draws a
// face, or the fonts, the folders and the other files; and whether a rule
// of it reads a property that another file may set.
void TestFontSetup::fileTakenInByWhatItNames_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("fonts");
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QStringList>("includes"); // each as NAMED|PREFIX|optional or required

    QTest::newRow("an alias") << u"<alias binding=\"same\"><family>DejaVu Sans</family>"
                                 "<default><family>sans-serif</family></default></alias>"_s
                              << false << false << false << QStringList();
    QTest::newRow("no hinting at small sizes")
        << u"<match target=\"font\"><test name=\"family\"><string>DejaVu Sans</string></test>"
           "<test compare=\"less\" name=\"pixelsize\"><double>7.5</double></test>"
           "<edit name=\"hinting\"><bool>false</bool></edit></match>"_s
        << false << false << true << QStringList();
    QTest::newRow("synthetic emboldening")
        << u"<match target=\"font\"><test name=\"weight\" compare=\"less_eq\"><const>medium</const></test>"
           "<edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit></match>"_s
        << false << false << true << QStringList();
    QTest::newRow("named in a comment only")
        << u"<!-- <match><edit name=\"rgba\"><const>rgb</const></edit></match> -->"
           "<alias><family>Vera</family><prefer><family>DejaVu Sans</family></prefer></alias>"_s
        << false << false << false << QStringList();
    QTest::newRow("the subpixel order")
        << u"<match target=\"pattern\"><edit name=\"rgba\" mode=\"assign\"><const>rgb</const></edit></match>"_s << false
        << true << false << QStringList();
    QTest::newRow("the hint style, in single quotes")
        << u"<match target='pattern'><edit mode='assign' name='hintstyle'><const>hintslight</const></edit></match>"_s
        << false << true << false << QStringList();
    QTest::newRow("smoothing, spread over lines")
        << u"<match\n\ttarget=\"pattern\">\n<edit\n name=\"antialias\"\n mode=\"assign\"><bool>true</bool></edit></match>"_s
        << false << true << false << QStringList();
    QTest::newRow("fonts rejected") << u"<selectfont><rejectfont><pattern><patelt name=\"scalable\"><bool>false</bool>"
                                       "</patelt></pattern></rejectfont></selectfont>"_s
                                    << true << false << false << QStringList();
    QTest::newRow("the user's files, as Debian includes them")
        << u"<include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>\n"
           "<include ignore_missing='yes' deprecated='yes'>\n\t~/.fonts.conf\n</include>\n"
           "<include>local.conf</include><include/>"_s
        << false << false << false
        << QStringList{u"fontconfig/conf.d|xdg|optional"_s, u"~/.fonts.conf||optional"_s, u"local.conf||required"_s};
    QTest::newRow("a font folder") << u"<dir>/opt/fonts</dir>"_s << true << false << false << QStringList();
    QTest::newRow("a cache folder") << u"<cachedir prefix=\"xdg\">fontconfig</cachedir>"_s << true << false << false
                                    << QStringList();
    QTest::newRow("a rule for scanning fonts")
        << u"<match target=\"scan\"><test name=\"family\"><string>Delicious</string></test>"
           "<edit name=\"weight\"><int>80</int></edit></match>"_s
        << true << false << false << QStringList();
    QTest::newRow("a name spelt by a reference")
        << u"<match><edit name=\"&#114;gba\"><const>rgb</const></edit></match>"_s << true << false << false
        << QStringList();
    QTest::newRow("character data") << u"<match><edit name=\"family\"><string><![CDATA[Vera]]></string></edit>"
                                       "</match>"_s
                                    << true << false << false << QStringList();
    QTest::newRow("autohinting for one family")
        << u"<match target=\"font\"><test name=\"family\"><string>DejaVu Sans</string></test>"
           "<edit name=\"autohint\"><bool>true</bool></edit></match>"_s
        << false << true << true << QStringList();
    QTest::newRow("the LCD filter from another property")
        << u"<match><edit name=\"lcdfilter\"><name>rgba</name></edit></match>"_s << false << true << true
        << QStringList();
    QTest::newRow("fonts rejected, and a rule that tests")
        << u"<selectfont><rejectfont><glob>*.pcf</glob></rejectfont></selectfont><match target=\"font\">"
           "<test name=\"slant\"><const>roman</const></test><edit name=\"matrix\"><name>matrix</name></edit></match>"_s
        << true << false << true << QStringList();
}

void TestFontSetup::fileTakenInByWhatItNames()
{
    QFETCH(QString, rules);
    QFETCH(bool, fonts);
    QFETCH(bool, drawing);
    QFETCH(bool, reads);
    const std::string xml = (u"<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig>\n"_s
                             + rules + u"\n</fontconfig>\n"_s)
                                .toStdString();
    QFETCH(QStringList, includes);
    const fontsetup::detail::Reach reach = fontsetup::detail::reachOf(xml);
    QCOMPARE(reach.fonts, fonts);
    QCOMPARE(reach.drawing, drawing);
    QCOMPARE(reach.reads, reads);
    QStringList found;
    for (const fontsetup::detail::Include& include : reach.includes)
        found << QString::fromStdString(include.named + '|' + include.prefix + '|'
                                        + (include.optional ? "optional" : "required"));
    QCOMPARE(found, includes);
}

// What decides which fonts a configuration lists is copied from fonts.conf
// whole, each element as it is written and in its order, with the files
// of conf.d in place of its include; its rules, aliases and settings are
// left out.
void TestFontSetup::fontElementsCopied_data()
{
    QTest::addColumn<QString>("before"); // the include of conf.d comes next
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("copied"); // with @ for the files of conf.d

    const QString dirs = u"<dir>/usr/share/fonts</dir>\n\t<dir prefix=\"xdg\">fonts</dir>"_s;
    const QString rule = u"<match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>mono</string>"
                         "</test><edit name=\"family\" mode=\"assign\"><string>monospace</string></edit></match>"_s;
    const QString reject = u"<selectfont>\n\t<rejectfont><glob>*.dpkg-tmp</glob></rejectfont>\n</selectfont>"_s;
    const QString caches =
        u"<cachedir>/var/cache/fontconfig</cachedir>\n<cachedir prefix=\"xdg\">fontconfig</cachedir>"_s;
    const QString rescan = u"<config><rescan><int>30</int></rescan></config>"_s;
    QTest::newRow("as Debian writes it") << u"<description>Default configuration file</description>\n"_s + dirs
            + u"\n"_s + rule + u"\n"_s + reject
                                         << caches + u"\n"_s + rescan
                                         << u"<dir>/usr/share/fonts</dir>\n<dir prefix=\"xdg\">fonts</dir>\n"_s + reject
            + u"\n@"_s
            + u"<cachedir>/var/cache/fontconfig</cachedir>\n<cachedir prefix=\"xdg\">fontconfig</cachedir>\n"_s;
    QTest::newRow("commented out") << u"<!-- <dir>/opt/old</dir> -->\n<dir>/opt/fonts</dir>"_s << QString()
                                   << u"<dir>/opt/fonts</dir>\n@"_s;
    QTest::newRow("another include, a rule for scanning, an alias")
        << u"<include ignore_missing=\"yes\">site.conf</include>"_s
        << u"<match target=\"scan\"><edit name=\"weight\"><int>80</int></edit></match>"
           "<alias><family>Vera</family><prefer><family>DejaVu Sans</family></prefer></alias>"_s
        << u"<include ignore_missing=\"yes\">site.conf</include>\n@"
           "<match target=\"scan\"><edit name=\"weight\"><int>80</int></edit></match>\n"_s;
    QTest::newRow("an empty element") << u"<reset-dirs />"_s << u"<dir>/opt/fonts</dir>"_s
                                      << u"<reset-dirs />\n@<dir>/opt/fonts</dir>\n"_s;
}

void TestFontSetup::fontElementsCopied()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, copied);
    const QString include = u"<include ignore_missing=\"yes\">conf.d</include>"_s;
    const std::string xml = (u"<?xml version=\"1.0\"?>\n<fontconfig>\n"_s + before + u"\n"_s + include + u"\n"_s + after
                             + u"\n</fontconfig>\n"_s)
                                .toStdString();
    const std::size_t at = xml.find(include.toStdString());
    const std::string files = "<include>/etc/fonts/conf.d/10-a.conf</include>\n";
    const std::string elements = fontsetup::detail::fontElementsOf(xml, {at, at + include.size()}, files);
    QCOMPARE(QString::fromStdString(elements), copied.replace(u'@', QString::fromStdString(files)));
    // And without the font folders.
    const std::string withoutFolders = fontsetup::detail::fontElementsOf(xml, {at, at + include.size()}, files, false);
    static const QRegularExpression folder(u"<dir[ >][^\n]*</dir>\n"_s);
    QCOMPARE(QString::fromStdString(withoutFolders), copied.remove(folder));
}

// An include counts for nothing only where it may be missing and is,
// wherever fontconfig would look for it.
void TestFontSetup::includeOfWhatIsMissing_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<QString>("where"); // the file fontconfig reads, under @HOME, @BASE or @FROM; empty for none
    QTest::addColumn<bool>("nothing");  // with nothing there

    QTest::newRow("the site's file") << u"local.conf"_s << QString() << true << u"@BASE/local.conf"_s << true;
    QTest::newRow("the user's folder") << u"fontconfig/conf.d"_s << u"xdg"_s << true
                                       << u"@HOME/.config/fontconfig/conf.d"_s << true;
    QTest::newRow("in the home") << u"~/.fonts.conf"_s << QString() << true << u"@HOME/.fonts.conf"_s << true;
    QTest::newRow("an absolute path") << u"@BASE/extra.conf"_s << u"default"_s << true << u"@BASE/extra.conf"_s << true;
    QTest::newRow("beside the file") << u"more.conf"_s << u"relative"_s << true << u"@FROM/more.conf"_s << true;
    QTest::newRow("not allowed to be missing") << u"local.conf"_s << QString() << false << QString() << false;
    QTest::newRow("a folder this program does not know") << u"x.conf"_s << u"cwd"_s << true << QString() << false;
}

void TestFontSetup::includeOfWhatIsMissing()
{
    QFETCH(QString, named);
    QFETCH(QString, prefix);
    QFETCH(bool, optional);
    QFETCH(QString, where);
    QFETCH(bool, nothing);
    const QDir home(m_home->path());
    QVERIFY(home.mkpath(u"base"_s) && home.mkpath(u"from"_s));
    const auto expand = [&](QString path) {
        return path.replace(u"@HOME"_s, home.path())
            .replace(u"@BASE"_s, home.filePath(u"base"_s))
            .replace(u"@FROM"_s, home.filePath(u"from"_s));
    };
    const fontsetup::detail::Include include{expand(named).toStdString(), prefix.toStdString(), optional};
    const std::filesystem::path base = home.filePath(u"base"_s).toStdString(),
                                from = home.filePath(u"from"_s).toStdString();
    QCOMPARE(fontsetup::detail::takesNothing(include, base, from), nothing);
    if (where.isEmpty())
        return;
    // Once it is there, it counts.
    const QString file = expand(where);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    QVERIFY(!fontsetup::detail::takesNothing(include, base, from));
}

// A file of conf.d is written into the configuration by what lies in its
// root, where nothing else comes before that.
void TestFontSetup::rootContentOfAFile_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("content"); // or null for none
    const QString rule = u"<match><edit name=\"rgba\"><const>rgb</const></edit></match>"_s;
    QTest::newRow("as Debian writes it")
        << u"<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>"_s + rule
            + u"</fontconfig>\n"_s
        << rule;
    QTest::newRow("a comment first, with a root in it") << u"<!-- <fontconfig>old</fontconfig> -->\n<fontconfig>\n"_s
            + rule + u"\n</fontconfig>"_s << u"\n"_s + rule + u"\n"_s;
    QTest::newRow("another element first") << u"<fontconfig2/><fontconfig>"_s + rule + u"</fontconfig>"_s << QString();
    QTest::newRow("no end") << u"<fontconfig>"_s + rule << QString();
}

void TestFontSetup::rootContentOfAFile()
{
    QFETCH(QString, xml);
    QFETCH(QString, content);
    const std::string text = xml.toStdString();
    const std::optional<std::string_view> found = fontsetup::detail::rootContent(text);
    QCOMPARE(found.has_value(), !content.isNull());
    if (found)
        QCOMPARE(QString::fromStdString(std::string(*found)), content);
}

// The narrowed configuration of a system's one: what each of its three
// texts takes of fonts.conf and of conf.d, file by file.
void TestFontSetup::narrowedFromTheSystems()
{
    const QDir base(m_home->path() + u"/etc-fonts"_s);
    QVERIFY(base.mkpath(u"conf.d"_s));
    const auto write = [&](const QString& name, const QString& rules) {
        QFile file(base.filePath(name));
        const QByteArray xml = (u"<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"_s
                                + rules + u"\n</fontconfig>\n"_s)
                                   .toUtf8();
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size());
    };
    const QString rgba = u"<match target=\"pattern\"><edit name=\"rgba\"><const>rgb</const></edit></match>"_s;
    const QString reject = u"<selectfont><rejectfont><glob>*.pcf</glob></rejectfont></selectfont>"_s;
    const QString rename = u"<match><test name=\"family\"><string>mono</string></test>"
                           "<edit name=\"family\"><string>monospace</string></edit></match>"_s;
    write(u"fonts.conf"_s,
          u"<dir>/opt/fonts</dir>\n"_s + rename
              + u"\n<include ignore_missing=\"yes\">conf.d</include>\n"
                "<cachedir>/var/cache/fonts</cachedir>"_s);
    write(u"conf.d/10-subpixel.conf"_s, rgba);
    write(u"conf.d/20-aliases.conf"_s,
          u"<alias><family>Vera</family><prefer><family>DejaVu Sans</family></prefer></alias>"_s);
    write(u"conf.d/30-metric.conf"_s, u"<match><edit name=\"autohint\"><bool>true</bool></edit></match>"_s);
    write(u"conf.d/50-user.conf"_s, u"<include ignore_missing=\"yes\">~/.fonts.conf</include>"_s);
    write(u"conf.d/70-select.conf"_s, reject);
    write(u"conf.d/80-entity.conf"_s, u"<!-- fonts &amp; faces -->\n<dir>/opt/more</dir>"_s);
    write(u"conf.d/README"_s, rgba);

    using fontsetup::detail::narrowedConfiguration;
    const std::filesystem::path dir = QFile::encodeName(base.path()).toStdString();
    fontsetup::detail::Narrowed narrowed = narrowedConfiguration(dir);
    const auto has = [](const std::string& text, const QString& part) {
        return text.find(part.toStdString()) != std::string::npos;
    };
    const QString entity = u"<include ignore_missing=\"yes\">"_s + base.filePath(u"conf.d/80-entity.conf"_s)
        + u"</include>"_s;
    // How a face is drawn: the rules; which fonts there are: all three.
    QVERIFY(has(narrowed.rules, rgba) && has(narrowed.drawing, rgba) && !has(narrowed.fonts, rgba));
    for (const std::string* text : {&narrowed.rules, &narrowed.fonts, &narrowed.drawing})
        QVERIFY(has(*text, reject) && has(*text, entity) && has(*text, u"<cachedir>/var/cache/fonts</cachedir>"_s));
    // fonts.conf's renaming only where it is whole; its folders not where the faces' are added.
    QVERIFY(has(narrowed.rules, rename) && !has(narrowed.fonts, rename) && !has(narrowed.drawing, rename));
    QVERIFY(has(narrowed.fonts, u"<dir>/opt/fonts</dir>"_s) && !has(narrowed.drawing, u"<dir>/opt/fonts</dir>"_s));
    // Aliases, a layer that maps names, an include of what is missing, and what is no configuration: nowhere.
    for (const QString& left : {u"Vera"_s, u"autohint"_s, u"50-user"_s, u"README"_s}) {
        for (const std::string* text : {&narrowed.rules, &narrowed.fonts, &narrowed.drawing})
            QVERIFY2(!has(*text, left), qPrintable(left));
    }

    // A rule that reads a property another file may set takes in every file, and fonts.conf whole.
    write(u"conf.d/15-reads.conf"_s,
          u"<match><test name=\"family\"><string>Vera</string></test>"
          "<edit name=\"hintstyle\"><const>hintfull</const></edit></match>"_s);
    narrowed = narrowedConfiguration(dir);
    QCOMPARE(narrowed.fonts, narrowed.rules);
    QCOMPARE(narrowed.drawing, narrowed.rules);
    QVERIFY(has(narrowed.rules, rename));
    for (const QString& file : {u"10-subpixel"_s, u"15-reads"_s, u"20-aliases"_s, u"50-user"_s, u"70-select"_s})
        QVERIFY2(has(narrowed.rules, base.filePath(u"conf.d/"_s + file + u".conf"_s)), qPrintable(file));
    QVERIFY(!has(narrowed.rules, u"30-metric"_s));
}

// Creates the application object before the tests run, which Qt's font classes need.
QTEST_MAIN(TestFontSetup)
#include "test_fontsetup.moc"
