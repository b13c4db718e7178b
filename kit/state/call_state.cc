#include "kit/state/call_state.h"

CallState Call;

bool LocalCommandLine() { return Call.CommandLine.find("LOCAL") != std::string::npos; }

void ResetCallState() { Call = CallState{}; }
