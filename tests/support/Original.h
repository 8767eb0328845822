#pragma once

#include <dlfcn.h>

/// Inside a substitute: the function that it hides.
#define ORIGINAL(function)                                                                                 \
    ([] {                                                                                                  \
        static auto const original = reinterpret_cast<decltype(&(function))>(dlsym(RTLD_NEXT, #function)); \
        return original;                                                                                   \
    }())
