#pragma once
// A copy of a simulated monitor for the checks of the sim suites.
#include <gtest/gtest.h>

#include "lxsim/Control.h"

inline lxsim::Monitor SimMonitor(const char* serial, const char* product) {
    lxsim::Monitor m;
    EXPECT_TRUE(lxsim::World::monitor(serial, product, &m)) << product << "(" << serial << ")";
    return m;
}
