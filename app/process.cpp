// SPDX-License-Identifier: MIT
#include "process.h"

#include <sanitizer.h>

#include <windowsystem.h>

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>

#if VELMORA_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace process {

MemoryReserve::MemoryReserve(std::size_t bytes) noexcept : m_bytes(bytes)
{
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    m_at = at == MAP_FAILED ? nullptr : at;
}

void MemoryReserve::release() noexcept
{
    if (m_at)
        ::munmap(m_at, m_bytes);
    m_at = nullptr;
}

void choosePlatform()
{
    // XWayland before Wayland where both are there; Wayland still if X fails.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

bool teardownMayHang()
{
    return windowsystem::onWayland();
}

void endNow(int status)
{
#if VELMORA_ADDRESS_SANITIZER
    // The check a normal end would make, while all that Qt holds is still
    // reachable.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace process
