#pragma once
// Base of every test fixture: each test starts and ends with the program's
// globals at their start values, so that the tests run in any order.

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "shell/shell_state.h"

class FreshStateTest : public ::testing::Test {
protected:
    FreshStateTest() { resetAll(); }
    ~FreshStateTest() override { resetAll(); }

private:
    static void resetAll()
    {
        resetEngineState();
        resetShellState();
    }
};
