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

// DOROD_UNDER_TSAN is defined in builds with ThreadSanitizer, whose runtime reserves its shadow
// and writes a file of its own before main.
#if defined(__SANITIZE_THREAD__)
#define DOROD_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DOROD_UNDER_TSAN 1
#endif
#endif
