// SPDX-License-Identifier: MIT
#include "startup.h"

#include "bus.h"
#include "displayloss.h"
#include "messages.h"
#include "resources.h"
#include "settings.h"

#include <QApplication>
#include <QFontDatabase>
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

void afterApplication(QApplication& app)
{
    if (QGuiApplication::screens().isEmpty())
        stop((u"no screen to show a window on (platform "_s + escaped(QGuiApplication::platformName()) + u')')
                 .toStdString());
    watchConnection(app);
    findReadersBus(app);
}

bool canShowBox()
{
    return !QFontDatabase::families().isEmpty();
}

} // namespace startup
