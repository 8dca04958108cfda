// SPDX-License-Identifier: MIT
// Whether this build runs under AddressSanitizer, for the program and its
// tests alike: its leak check must run before an end without teardown, its
// larger frames need the default thread stacks, and it reserves terabytes
// of address space, so no memory limit can apply to it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELMORA_ADDRESS_SANITIZER
#define VELMORA_ADDRESS_SANITIZER 0
#endif

namespace civdata {

inline constexpr bool AddressSanitizer = VELMORA_ADDRESS_SANITIZER;

} // namespace civdata
