// SPDX-License-Identifier: MIT
// Whether this build runs under AddressSanitizer, which reserves terabytes
// of address space, so no memory limit can apply to it.
#pragma once

namespace common {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool AddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool AddressSanitizer = false;
#endif

} // namespace common
