#pragma once
#include "Core/CrossPlat/Messaging/IEventReceiver.h"
#include "Core/CrossPlat/Util/TickableObject.h"

namespace QZCore {
namespace FSM {

// A tickable object whose tick runs a numbered state. A derived machine writes FSMTick, which switches on
// the state number. A handler changes state by writing currentState; to run the new state within the same
// frame it also sets oneShotDontReturn; to wait it returns without either. Setting terminate ends the
// machine. A chain of states that all set oneShotDontReturn runs within one tick, without a limit.
class FiniteStateMachine : public Messaging::IEventReceiver, public Util::TickableObject {
public:
    explicit FiniteStateMachine(u32 firstState);
    ~FiniteStateMachine() override;

    bool ReceiveEventMessage(const Messaging::EventStruct* event) override;

    // Back to the first state with terminate cleared; a machine that had ended runs again on its next Tick.
    virtual void Reset();

    u32 GetCurrentState() const { return currentState; }
    bool IsTerminated() const { return terminate; }

protected:
    // Runs the state program for one frame: 1 when the machine has terminated, else the last FSMTick result.
    u32 ObjectTick(float dt) override;
    virtual u32 FSMTick(u32 state, float dt) = 0;

    static const int kStateStackSize = 10;

    u32 firstState;
    u32 currentState;
    bool oneShotDontReturn;
    bool terminate;
    // Room for saved states; nothing pushes onto it, so it stays empty.
    u32 stateStack[kStateStackSize];
    s32 stateStackPointer;
};

}  // namespace FSM
}  // namespace QZCore
