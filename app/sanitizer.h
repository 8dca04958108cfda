// SPDX-License-Identifier: MIT
// Whether the program is built under AddressSanitizer, whose leak check
// must run before an end without teardown, and whose larger frames need
// the default thread stacks.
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
