#pragma once

// DOROD_UNDER_ASAN is defined in builds with AddressSanitizer, whose shadow memory and reports
// need room that limits and sandboxes would otherwise take away.
#if defined(__SANITIZE_ADDRESS__)
#define DOROD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOROD_UNDER_ASAN 1
#endif
#endif
