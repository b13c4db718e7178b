#pragma once
// One run of the exchanger, in the door's directory: read MAIL.CFG, pack and
// send ufo.tmp, toss one received archive, report.
#include <string>

// The steps; any failure leaves as DoorError.
void RunExchangeSteps();

// The whole run with its report: 0 after "DONE! No Errors Detected", 1 after
// the one error line.
int RunExchanger();

inline constexpr const char* kExchangerTitle =
    "Zarkpost v1.00 | NetWork Manager for Zarkane 5.0 UFO Database Door";
