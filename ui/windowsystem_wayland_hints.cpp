// SPDX-License-Identifier: MIT
// The fixed size told to a Wayland compositor, through the window's
// xdg_toplevel: Qt cannot tell it apart from the size it keeps itself.
#include "windowsystem_p.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>

#include "xdg-shell-client-protocol.h"

#include <dlfcn.h>

namespace windowsystem::wayland {

void hintFixedSize(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!handle || !native)
        return;
    auto* toplevel = static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", handle));
    if (!toplevel)
        return;
    // The requests go through the wayland-client that Qt's Wayland platform
    // has loaded: a program that named the library would load it at every
    // start, also where it runs on X11.
    using Marshal = wl_proxy* (*)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t, ...);
    using Version = uint32_t (*)(wl_proxy*);
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    const auto marshal = client ? reinterpret_cast<Marshal>(dlsym(client, "wl_proxy_marshal_flags")) : nullptr;
    const auto version = client ? reinterpret_cast<Version>(dlsym(client, "wl_proxy_get_version")) : nullptr;
    if (marshal && version) {
        auto* proxy = reinterpret_cast<wl_proxy*>(toplevel);
        const QSize size = window->minimumSize();
        for (const uint32_t request : {XDG_TOPLEVEL_SET_MIN_SIZE, XDG_TOPLEVEL_SET_MAX_SIZE})
            marshal(proxy, request, nullptr, version(proxy), 0, size.width(), size.height());
    }
    if (client)
        dlclose(client);
}

} // namespace windowsystem::wayland
