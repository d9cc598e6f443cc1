#pragma once

#include <QtGlobal>

// An index outside what the host created is a fault of the caller: it stops
// a debug build and is ignored in a release build, never reaching the arrays.
#define AXG_CHECK(cond)                                                   \
    do {                                                                  \
        if (!(cond)) {                                                    \
            Q_ASSERT_X(false, Q_FUNC_INFO, "index out of range: " #cond); \
            return;                                                       \
        }                                                                 \
    } while (false)

#define AXG_CHECK_RET(cond, ret)                                          \
    do {                                                                  \
        if (!(cond)) {                                                    \
            Q_ASSERT_X(false, Q_FUNC_INFO, "index out of range: " #cond); \
            return ret;                                                   \
        }                                                                 \
    } while (false)
