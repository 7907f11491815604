/*
 * Drives a small scripted subclass of the state machine through Tick and Reset and checks which
 * states ran, in what order. Each call of FSMTick appends the state's digit to a trace string, so
 * an expected string such as "34" shows both the order and how many states ran within one Tick.
 * Two counters record how often the Initialise and Finalise hooks were called. A test picks its
 * scenario by the first state it passes in.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/CrossPlat/FSM/FiniteStateMachine.h"

using QZCore::FSM::FiniteStateMachine;

namespace {

// States: 0 waits one frame then moves to 1 next frame; 1 chains to 2 in the same frame; 2 terminates
// (also asking for a same-frame run, which terminate must override); 3 chains to 4, which waits.
class ScriptedMachine : public FiniteStateMachine {
public:
    // The first state is also the one that Reset goes back to, as the tests below check.
    explicit ScriptedMachine(u32 first) : FiniteStateMachine(first) {}
    std::string trace;
    int initCount = 0;
    int finalCount = 0;

protected:
    void Initialise() override { ++initCount; }
    void Finalise() override { ++finalCount; }
    // Logs the state before acting on it, so a state that only waits still leaves its digit in the
    // trace.
    u32 FSMTick(u32 state, float) override {
        trace += std::to_string(state);
        switch (state) {
            case 0:
                currentState = 1;
                break;
            case 1:
                currentState = 2;
                oneShotDontReturn = true;
                break;
            case 2:
                terminate = true;
                oneShotDontReturn = true;
                break;
            case 3:
                currentState = 4;
                oneShotDontReturn = true;
                break;
            default:
                break;
        }
        return 0;
    }
};

}  // namespace

TEST(FiniteStateMachine, RunsChainsInOneFrameAndWaitsOtherwise) {
    ScriptedMachine m(3);
    EXPECT_FALSE(m.Tick(0.016f));
    // State 3 chains to 4 inside the first Tick, giving "34". State 4 changes nothing, so the
    // second Tick runs it once more and adds a single 4.
    EXPECT_EQ("34", m.trace);
    EXPECT_FALSE(m.Tick(0.016f));
    EXPECT_EQ("344", m.trace);
    EXPECT_EQ(4u, m.GetCurrentState());
}

TEST(FiniteStateMachine, TerminateEndsTheTickEvenWhenASameFrameRunWasAsked) {
    ScriptedMachine m(0);
    EXPECT_FALSE(m.Tick(0.016f));
    // State 0 moves on without asking for a same-frame run, so state 1 has to wait for the next
    // Tick.
    EXPECT_EQ("0", m.trace);
    EXPECT_TRUE(m.Tick(0.016f));  // 1 chains to 2, which terminates
    EXPECT_EQ("012", m.trace);
    EXPECT_EQ(1, m.finalCount);
    EXPECT_TRUE(m.Tick(0.016f));  // complete: never ticked again
    EXPECT_EQ("012", m.trace);
}

TEST(FiniteStateMachine, ResetAfterTerminateRunsAgainFromTheFirstState) {
    ScriptedMachine m(1);
    EXPECT_TRUE(m.Tick(0.016f));
    EXPECT_EQ("12", m.trace);
    m.Reset();
    EXPECT_FALSE(m.IsTerminated());
    EXPECT_EQ(1u, m.GetCurrentState());
    EXPECT_TRUE(m.Tick(0.016f));
    // Reset leaves the trace and the counters alone, so the second run is appended to the first:
    // "12" and "12" again.
    EXPECT_EQ("1212", m.trace);
    EXPECT_EQ(2, m.initCount);
    EXPECT_EQ(2, m.finalCount);
}

TEST(FiniteStateMachine, ResetWhileRunningDoesNotInitialiseAgain) {
    ScriptedMachine m(0);
    m.Tick(0.016f);
    m.Reset();
    EXPECT_FALSE(m.Tick(0.016f));
    // Without the Reset the second Tick would have run state 1 and logged "01...".
    EXPECT_EQ("00", m.trace);
    EXPECT_EQ(1, m.initCount);
}

TEST(FiniteStateMachine, IgnoresEventMessages) {
    ScriptedMachine m(0);
    EXPECT_FALSE(m.ReceiveEventMessage(nullptr));
}
