// SPDX-License-Identifier: MIT
#include "startup.h"

#include "bus.h"
#include "displayloss.h"
#include "messages.h"
#include "resources.h"
#include "settings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace startup {

void prepare()
{
    openStandardDescriptors();
    requireStartLimits();
    sizeThreads();
    dropBadSettings();
    hideBusAndRuntimeDir();
    endWithLostDisplay();
}

void afterApplication()
{
    if (QGuiApplication::screens().isEmpty())
        stop((u"no screen to show a window on (platform "_s + escaped(QGuiApplication::platformName()) + u')')
                 .toStdString());
    watchConnection();
    findReadersBus();
}

bool canShowBox()
{
    return !QFontDatabase::families().isEmpty();
}

} // namespace startup
