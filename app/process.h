// SPDX-License-Identifier: MIT
// The platform the process asks Qt for, the memory it holds back for what
// comes later, and how it ends.
#pragma once

#include <cstddef>

namespace process {

// Address space held back from the rest of the process until release(), or
// the end of its life: memory limits (ulimit -v, -d) count it, and no page
// of it is ever touched. False where that much could not be had, so that
// one made and let go at once tells whether that much is free now.
class MemoryReserve {
public:
    explicit MemoryReserve(std::size_t bytes) noexcept;
    ~MemoryReserve() { release(); }
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    explicit operator bool() const noexcept { return m_at != nullptr; }
    void release() noexcept;

private:
    void* m_at;
    std::size_t m_bytes;
};

// Before QApplication exists. Where an X display is there, also through
// XWayland on a Wayland desktop, the program runs on X11, as only there can
// a window centre itself; QT_QPA_PLATFORM, when set, always wins.
void choosePlatform();

// Qt's Wayland client can hang as it takes down its connection (its event
// thread waits for a read that never comes): true where the program should
// end without Qt's teardown, through endNow, as it has nothing left to do.
bool teardownMayHang();

// Ends the program at once with this status, while the application object
// still exists; in a leak-checked build after the check a normal end makes.
[[noreturn]] void endNow(int status);

} // namespace process
