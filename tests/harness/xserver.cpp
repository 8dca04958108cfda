// SPDX-License-Identifier: MIT
#include "xserver.h"

#include "xcbreply.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

// xdotool matches names as case-insensitive POSIX extended expressions.
QString anchoredPattern(const QString& name)
{
    // Puts a backslash before each character special in a pattern and ties both ends: "a.b (1)"
    // becomes "^a\.b \(1\)$", so longer titles that merely contain the name do not match.
    QString pattern = u"^"_s;
    for (QChar c : name) {
        if (u"\\^$.|?*+()[]{}"_s.contains(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'$';
}

// The number in the pattern's first group, or nullopt without a match. The multiline option lets ^
// match at the start of every line, not just at the start of the output.
std::optional<int> field(const QByteArray& text, const QString& pattern)
{
    const auto match = QRegularExpression(pattern, QRegularExpression::MultilineOption)
                           .match(QString::fromLocal8Bit(text));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// Reads a line such as "program specified minimum size: 640 by 480" as QSize(640, 480).
std::optional<QSize> sizeField(const QByteArray& text, const QString& what)
{
    const auto match = QRegularExpression(what + uR"(: (\d+) by (\d+))"_s).match(QString::fromLocal8Bit(text));
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

bool XServer::start(QSize screen, const QString& logDir)
{
    m_screen = screen;
    // -displayfd makes Xvfb pick a free display itself and print its number
    // once it accepts clients; -br keeps unpainted areas a plain black.
    const QString log = logDir + u"/xvfb.log"_s;
    m_xvfb.setProgram(u"Xvfb"_s);
    // Standard output is the descriptor given to -displayfd, so it must stay a pipe that is read
    // below. -noreset keeps the server from resetting when its last client leaves.
    m_xvfb.setArguments({u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                         u"%1x%2x24"_s.arg(screen.width()).arg(screen.height()), u"-dpi"_s, u"96"_s, u"-nolisten"_s,
                         u"tcp"_s, u"-noreset"_s, u"-br"_s});
    // Messages go to the log, apart from the display number, and are read back from there for the
    // failure text.
    m_xvfb.setStandardErrorFile(log);
    m_xvfb.setChildProcessModifier(dieWithParent);
    m_xvfb.start();

    QDeadlineTimer deadline(Patience);
    QByteArray number;
    // The number may arrive in pieces, so it counts as complete only at its newline. All reads
    // share one deadline, each waiting just for the time that is left.
    while (!number.contains('\n')) {
        if (!m_xvfb.waitForReadyRead(int(deadline.remainingTime())))
            return m_fail(u"Xvfb did not come up: %1 %2"_s.arg(m_xvfb.errorString(), readText(log).trimmed()));
        number += m_xvfb.readAllStandardOutput();
    }
    m_display = u":"_s + QString::fromLatin1(number.trimmed());

    // xcb_connect returns an object even when it fails, and that must be disconnected too. m_xcb
    // is set only after the check, as isReady() goes by it.
    xcb_connection_t* xcb = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return m_fail(u"cannot connect to Xvfb on "_s + m_display);
    }
    m_xcb = xcb;
    // Hear of every top-level window the moment it is mapped.
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Selected before start() returns, so windows of programs started later are not missed.
    // Several clients may hold this selection at once, so it does not get in the way of a window
    // manager.
    xcb_change_window_attributes(m_xcb, rootOf(m_xcb), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_xcb);
    return true;
}

// Asks the server to end first, which lets it remove its own socket and lock, and kills it only if
// it has not ended in time.
XServer::~XServer()
{
    if (m_xcb)
        xcb_disconnect(m_xcb);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(Patience)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(Patience);
        }
    }
}

WindowId XServer::rootWindow() const
{
    return m_xcb ? rootOf(m_xcb) : 0;
}

bool XServer::kill()
{
    if (m_xvfb.state() == QProcess::NotRunning)
        return m_fail(u"the X server is not running"_s);
    m_xvfb.kill();
    if (!m_xvfb.waitForFinished(Patience))
        return m_fail(u"the X server did not end"_s);
    // For display ":99" the number is "99", and the files are X99 and .X99-lock. A killed server
    // has no chance to remove them itself.
    const QString number = m_display.mid(1);
    QFile::remove(u"/tmp/.X11-unix/X"_s + number);
    QFile::remove(u"/tmp/.X%1-lock"_s.arg(number));
    return true;
}

// Sorts the queued events into m_mapped, m_maps and m_changes. The queries on these call it first,
// so their answers are current.
void XServer::readEvents()
{
    if (!m_xcb)
        return;
    // A round trip makes sure every event up to now has arrived.
    const XcbReply<xcb_get_input_focus_reply_t> roundTrip(
        xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
    // The poll gives null once the queue is empty, which ends the loop. The wrapper frees each
    // event at the end of its round.
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_xcb)}) {
        // The top bit marks an event another client sent with SendEvent. Without it, a
        // ConfigureNotify sent by a window manager (22 + 128 = 150) is handled as 22 like the
        // server's own.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            // Menus and tooltips bypass the window manager; they are not windows here.
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            // A notice selected on the parent, here the root, names the parent in event; one
            // selected on the window itself names the window twice. A watched top-level window
            // brings both for a single mapping, and each branch takes one, so the count goes up by
            // one.
            if (map->event != map->window) {
                if (!map->override_redirect && !m_mapped.contains(map->window))
                    m_mapped.append(map->window);
            } else if (m_maps.contains(map->window)) {
                ++m_maps[map->window];
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY:
            ++m_changes[reinterpret_cast<xcb_property_notify_event_t*>(event.get())->window];
            break;
        case XCB_CONFIGURE_NOTIFY:
            // The selection on the root also brings these for its direct children, so they are
            // counted without a selection of their own.
            ++m_changes[reinterpret_cast<xcb_configure_notify_event_t*>(event.get())->window];
            break;
        }
    }
}

// A tool that ran but ended with a nonzero status is still a result here; tool() is what turns
// that into a failure.
std::optional<ToolRun> XServer::run(const QString& program, const QStringList& args)
{
    if (!isReady()) {
        m_fail(program + u' ' + args.join(u' ') + u": no X server"_s);
        return std::nullopt;
    }
    // Built from nothing, so a tool sees PATH and DISPLAY and none of the caller's other settings.
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH", u"/usr/bin:/bin"_s));
    env.insert(u"DISPLAY"_s, m_display);
    return runTool(env, program, args, m_fail);
}

std::optional<QByteArray> XServer::tool(const QString& program, const QStringList& args)
{
    auto result = run(program, args);
    if (!result)
        return std::nullopt;
    if (result->status != 0) {
        m_fail(u"%1 %2 failed: %3"_s.arg(program, args.join(u' '), result->errors));
        return std::nullopt;
    }
    return result->output;
}

// ---- Windows ------------------------------------------------------------------------

QList<WindowId> XServer::search(const QString& name)
{
    // Under a window manager the window lies inside its frame. Finding
    // nothing is exit status 1.
    QList<WindowId> found;
    // Uses run() and not tool(), since an empty result would otherwise be noted as a failure on
    // every round of a waiting loop.
    if (const auto run = this->run(u"xdotool"_s,
                                   {u"search"_s, u"--onlyvisible"_s, u"--name"_s, anchoredPattern(name)})) {
        for (const QByteArray& id : run->output.split('\n')) {
            // toUInt() gives 0 for the empty piece after the last newline, and 0 is no window, so
            // it is skipped.
            if (const WindowId window = id.trimmed().toUInt())
                found << window;
        }
    }
    return found;
}

QString XServer::windowName(WindowId window)
{
    const auto out = tool(u"xdotool"_s, {u"getwindowname"_s, QString::number(window)});
    // Cuts just the newline the tool adds. Trimming would also take spaces that belong to the
    // title and break the exact comparison in waitForWindow().
    return out ? QString::fromUtf8(*out).chopped(out->endsWith('\n') ? 1 : 0) : QString();
}

QRect XServer::geometry(WindowId window)
{
    const auto out = tool(u"xwininfo"_s, {u"-id"_s, QString::number(window)});
    if (!out)
        return {};
    // The position may be negative, as for a window partly off the left or top edge; width and
    // height cannot be.
    const auto x = field(*out, uR"(Absolute upper-left X:\s+(-?\d+))"_s);
    const auto y = field(*out, uR"(Absolute upper-left Y:\s+(-?\d+))"_s);
    const auto width = field(*out, uR"(^\s*Width:\s+(\d+))"_s);
    const auto height = field(*out, uR"(^\s*Height:\s+(\d+))"_s);
    // All four must be there: a missing one read as 0 would pass for a real position.
    if (!x || !y || !width || !height) {
        m_fail(u"cannot read xwininfo: "_s + QString::fromLocal8Bit(*out));
        return {};
    }
    return {*x, *y, *width, *height};
}

std::optional<SizeHints> XServer::sizeHints(WindowId window)
{
    const auto out = tool(u"xprop"_s, {u"-id"_s, QString::number(window), u"WM_NORMAL_HINTS"_s});
    if (!out)
        return std::nullopt;
    // xprop succeeds even when the property is missing, so the type name in its output is what
    // tells the two apart.
    if (!out->contains("WM_SIZE_HINTS")) {
        m_fail(u"the window has no WM_NORMAL_HINTS: "_s + QString::fromLocal8Bit(*out));
        return std::nullopt;
    }
    // A hint that is not set becomes QSize(), which is -1 by -1 and counts as empty.
    return SizeHints{sizeField(*out, u"minimum size"_s).value_or(QSize()),
                     sizeField(*out, u"maximum size"_s).value_or(QSize())};
}

// Nullopt means xprop failed; an empty text means the window lacks the property or its value is
// empty.
std::optional<QString> XServer::property(WindowId window, const QString& name)
{
    const auto out = tool(u"xprop"_s, {u"-id"_s, QString::number(window), name});
    if (!out)
        return std::nullopt;
    // "NAME(TYPE) = value", "NAME(WINDOW): window id # 0x..." or, when the
    // window lacks it, "NAME:  not found.".
    const QString text = QString::fromUtf8(*out);
    // The type in parentheses is required, so the "not found" form does not match and yields the
    // empty text. From "_NET_WM_STATE(ATOM) = A, B" the group takes " A, B", trimmed to "A, B".
    // The dot also matches newlines, so a value over several lines stays whole.
    const auto match = QRegularExpression(uR"(^[^(]*\([^)]*\)(?: =|:)(.*)$)"_s,
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

std::optional<QStringList> XServer::atoms(WindowId window, const QString& name)
{
    const auto value = property(window, name);
    if (!value)
        return std::nullopt;
    // "A, B" becomes the two entries A and B. Skipping empty parts makes an empty value an empty
    // list, not a list with one empty name.
    return value->split(u", "_s, Qt::SkipEmptyParts);
}

// The X protocol also uses 0 for no focus and 1 for focus that follows the pointer, so neither
// result is a window.
WindowId XServer::focusWindow()
{
    if (!m_xcb)
        return 0;
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));
    return focus ? focus->focus : 0;
}

bool XServer::waitForViewable(WindowId window, bool viewable, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // Asked directly: xwininfo also reads the window manager's frame,
        // which may vanish under it while the window unmaps.
        if (!m_xcb)
            return m_fail(u"no X server"_s);
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, window), nullptr));
        // A destroyed window gives no reply. That fails the wait even when the caller waits for
        // the window to stop being viewable.
        if (!attributes)
            return m_fail(u"window %1 is gone"_s.arg(window));
        // Viewable means that the window and all its ancestors are mapped. One that is mapped
        // inside an unmapped frame counts as not viewable.
        if ((attributes->map_state == XCB_MAP_STATE_VIEWABLE) == viewable)
            return true;
        if (deadline.hasExpired())
            return m_fail(u"window %1 is %2 still after %3 ms"_s.arg(window)
                              .arg(viewable ? u"not viewable"_s : u"viewable"_s)
                              .arg(ms));
        QThread::msleep(PollInterval);
    }
}

QList<WindowId> XServer::mappedWindows()
{
    readEvents();
    return m_mapped;
}

// The entry is made before the events are selected, because readEvents() counts only windows
// already in m_maps. A second call for the same window returns early and keeps its count.
void XServer::watchMaps(WindowId window)
{
    if (!m_xcb || m_maps.contains(window))
        return;
    readEvents();
    m_maps.insert(window, 0);
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // This sets the whole event mask this connection has on the window, replacing any it selected
    // there before.
    xcb_change_window_attributes(m_xcb, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_xcb);
}

int XServer::timesMapped(WindowId window)
{
    readEvents();
    // value() gives 0 for a window that is not being watched, without adding an entry for it.
    return m_maps.value(window);
}

int XServer::changes(WindowId window)
{
    readEvents();
    return m_changes.value(window);
}

// ---- Pixels -------------------------------------------------------------------------

QImage XServer::image(QRect area)
{
    // Straight from the server, as ImageMagick's import would read it, but
    // without a process and a PNG between: a nested compositor that keeps
    // the server busy makes those take the better part of a second.
    if (!m_xcb) {
        m_fail(u"no X server"_s);
        return {};
    }
    // Coordinates are in root pixels and must fit X's 16-bit fields. An area that reaches beyond
    // the screen makes the server answer with an error, so the reply is null.
    const XcbReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(m_xcb,
                            xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, rootOf(m_xcb), qint16(area.x()),
                                          qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
                            nullptr));
    const int width = area.width(), height = area.height();
    // Each pixel takes 4 bytes: an area of 100 by 50 needs 20000. A shorter reply would let the
    // image below read past its end.
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < 4 * width * height) {
        m_fail(u"cannot read the screen's pixels"_s);
        return {};
    }
    // 24 bits in 32, little-endian: Qt's RGB32 once the unused byte is set.
    const QImage image(xcb_get_image_data(reply.get()), width, height, qsizetype(width) * 4, QImage::Format_RGB32);
    // The first image only borrows the reply's memory, which is freed when this function returns.
    // The deep copy owns its pixels and can be written to.
    QImage copy = image.copy();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        // The server leaves the top byte undefined. Setting it turns 0x00123456 into 0xFF123456,
        // so equal colours also compare equal as raw values.
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000;
    }
    return copy;
}

} // namespace e2e
