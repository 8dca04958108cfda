// SPDX-License-Identifier: MIT
#include "settings.h"

#include <printable.h>

#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace startup {
namespace {

struct Range {
    double low, high;
};
constexpr Range ScaleRange{0.5, 8};
constexpr Range DpiRange{24, 960};

bool inRange(double value, Range range)
{
    return std::isfinite(value) && value >= range.low && value <= range.high;
}

// Read as Qt reads them: a scale factor as a floating-point number, the
// font DPI as a whole number in any base C knows.
bool scaleIsUsable(const QByteArray& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && inRange(value, ScaleRange);
}

bool dpiIsUsable(const QByteArray& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 0);
    return ok && inRange(value, DpiRange);
}

// "2;1.5" or "DP-1=2;HDMI-1=1": every factor must be usable.
bool screenScalesAreUsable(const QByteArray& text)
{
    for (const QByteArray& entry : text.split(';')) {
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.lastIndexOf('=');
        if (!scaleIsUsable(equals < 0 ? entry : entry.mid(equals + 1)))
            return false;
    }
    return true;
}

struct SettingRule {
    const char* name;
    bool (*usable)(const QByteArray&);
    const char* rule;
};
const SettingRule SettingRules[] = {
    {"QT_SCALE_FACTOR", scaleIsUsable, "a scale factor must be a number from 0.5 to 8"},
    {"QT_SCREEN_SCALE_FACTORS", screenScalesAreUsable, "each scale factor must be a number from 0.5 to 8"},
    {"QT_FONT_DPI", dpiIsUsable, "the font DPI must be a whole number from 24 to 960"},
};

// A value as it can stand in one line, escaped as file names are, and not
// too long.
std::string shownValue(std::string_view value)
{
    constexpr std::size_t Longest = 40;
    return civdata::printable(value, "\\", Longest);
}

} // namespace

std::optional<BadSetting> findBadSetting()
{
    for (const SettingRule& setting : SettingRules) {
        const QByteArray value = qgetenv(setting.name);
        if (!value.isEmpty() && !setting.usable(value))
            return BadSetting{setting.name, value.toStdString(), setting.rule};
    }
    return std::nullopt;
}

void dropBadSettings()
{
    while (const auto bad = findBadSetting()) {
        const std::string line = "velmora-civs: ignoring " + bad->name + "=" + shownValue(bad->value) + ": " + bad->rule
            + "\n";
        std::fputs(line.c_str(), stderr);
        ::unsetenv(bad->name.c_str());
    }
}

} // namespace startup
