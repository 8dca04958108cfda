// SPDX-License-Identifier: MIT
#include "messages.h"

#include "bus.h"
#include "displayloss.h"
#include "resources.h"
#include "startup.h"
#include <printable.h>

#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace startup {

QString escaped(const QString& text, std::string_view quotes)
{
    return QString::fromStdString(civdata::printable(text.toStdString(), quotes));
}

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::mutex s_heldLock;
QList<HeldMessage> s_held;
QtMessageHandler s_previousHandler = nullptr;

// The plugin that Qt's message on it names: "... plugin "NAME" in "FOLDER" ...".
QString pluginNamed(const QString& text)
{
    static const QRegularExpression named(uR"re(plugin "(.*?)" in ")re"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    return named.match(text).captured(1);
}

// Why a platform plugin that is there did not load, as the loader says.
QString loadError(const QString& plugin)
{
    const QString path = QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms/libq"_s + plugin + u".so"_s;
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library) {
        ::dlclose(library);
        return {};
    }
    const char* error = ::dlerror();
    return error ? u" ("_s + escaped(QString::fromLocal8Bit(error)) + u')' : QString();
}

// The cause of a start that Qt ends, from what it said before. A plugin
// that loaded but found no display says so first.
QString fatalCause(const QString& fatal)
{
    const auto said = [](QStringView start) {
        return std::any_of(s_held.cbegin(), s_held.cend(),
                           [start](const HeldMessage& held) { return held.text.startsWith(start); });
    };
    for (const HeldMessage& held : s_held) {
        if (held.category == "qt.qpa.plugin" && held.text.startsWith(u"Could not find the Qt platform plugin"))
            return u"the Qt platform plugin \"%1\" is not installed"_s.arg(escaped(pluginNamed(held.text), "\"\\"));
    }
    const bool noX = said(u"could not connect to display"), noWayland = said(u"Failed to create wl_display");
    for (const HeldMessage& held : s_held) {
        if (held.category != "qt.qpa.plugin" || !held.text.startsWith(u"Could not load the Qt platform plugin"))
            continue;
        const QString plugin = pluginNamed(held.text);
        const bool triedDisplay = (plugin == u"xcb" && noX) || (plugin.startsWith(u"wayland") && noWayland);
        if (triedDisplay)
            continue;
        const QString error = loadError(plugin);
        // It loads and connected, so the display went away as it started.
        if (error.isEmpty() && plugin == u"xcb")
            return u"the display closed"_s;
        return u"the Qt platform plugin \"%1\" could not be loaded"_s.arg(escaped(plugin, "\"\\")) + error;
    }
    if (noX || noWayland)
        return u"cannot open a display (DISPLAY or WAYLAND_DISPLAY)"_s;
    return escaped(fatal.section(u'\n', 0, 0).trimmed());
}

bool aboutHiddenRuntimeDir(const QString& text)
{
    return runtimeDirHidden() && text.startsWith(u"QStandardPaths: ")
        && (text.contains(u"runtime directory") || text.contains(u"XDG_RUNTIME_DIR"));
}

bool s_holding = false; // between holdMessages() and releaseMessages()

// Qt's messages for the whole run: held back while the start goes on,
// passed on afterwards, and those that mean the end made its one line.
void watchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (const std::optional<std::string> lost = displayLost(text))
        stop(*lost);
    // An exception that leaves an event handler goes on through the event
    // loop to the end that run() gives it.
    if (text.startsWith(u"Qt has caught an exception thrown from an event handler"))
        return;
    {
        const std::lock_guard lock(s_heldLock);
        if (s_holding) {
            if (type == QtFatalMsg)
                stop(fatalCause(text).toStdString());
            // Qt waits for good on a thread that never started.
            static const QString threadFailed = u"QThread::start: Thread creation error"_s;
            if (text.startsWith(threadFailed)) {
                QString reason = text.mid(threadFailed.size()).trimmed();
                if (reason.startsWith(u'(') && reason.endsWith(u')'))
                    reason = reason.mid(1, reason.size() - 2);
                stop((u"cannot start a thread: "_s + escaped(reason)).toStdString());
            }
            if (!aboutHiddenRuntimeDir(text))
                s_held.append({type, context.category, text});
            return;
        }
    }
    // Qt would abort after this.
    if (type == QtFatalMsg)
        stop(escaped(text.section(u'\n', 0, 0).trimmed()).toStdString());
    s_previousHandler(type, context, text);
}

} // namespace

void holdMessages()
{
    releaseStartMemory();
    {
        const std::lock_guard lock(s_heldLock);
        s_holding = true;
    }
    s_previousHandler = qInstallMessageHandler(watchMessage);
}

void releaseMessages()
{
    QList<HeldMessage> held;
    {
        const std::lock_guard lock(s_heldLock);
        s_holding = false;
        held = std::exchange(s_held, {});
    }
    for (const HeldMessage& message : held)
        s_previousHandler(message.type,
                          QMessageLogContext(nullptr, 0, nullptr,
                                             message.category.isNull() ? nullptr : message.category.constData()),
                          message.text);
}

} // namespace startup
