#include "Core/CrossPlat/FSM/FiniteStateMachine.h"

namespace QZCore {
namespace FSM {

FiniteStateMachine::FiniteStateMachine(u32 firstState)
    : firstState(firstState),
      currentState(firstState),
      oneShotDontReturn(false),
      terminate(false),
      stateStack(),
      stateStackPointer(0) {}

FiniteStateMachine::~FiniteStateMachine() {}

bool FiniteStateMachine::ReceiveEventMessage(const Messaging::EventStruct*) { return false; }

u32 FiniteStateMachine::ObjectTick(float dt) {
    if (terminate) return 1;
    u32 result;
    do {
        oneShotDontReturn = false;
        result = FSMTick(currentState, dt);
    } while (oneShotDontReturn && !terminate);
    return terminate ? 1 : result;
}

void FiniteStateMachine::Reset() {
    currentState = firstState;
    terminate = false;
    // A terminated machine was marked complete by its last tick; without this it would never tick again.
    ClearCompletion();
}

}  // namespace FSM
}  // namespace QZCore
