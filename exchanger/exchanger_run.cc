#include "exchanger/exchanger_run.h"

#include <iostream>

#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/mail_config.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/outbound.h"
#include "exchanger/toss.h"
#include "platform/error.h"

void RunExchangeSteps() {
  ClearConsole();
  SetColour(8, 7);
  PrintLine(kExchangerTitle);
  SetColour(7, 0);

  const std::string mailConfig = OpenMailConfig();
  PrintLine("");
  SetColour(11);
  PrintLine("Opening Mail.CFG File for information.....");
  Exchange.config = ParseMailConfig(mailConfig);
  // Before anything is packed: an archive whose path a mailer cannot open,
  // or from an address no header can hold, would never leave this system.
  CheckDirectories(Exchange.config);
  CheckAttachedPath(Exchange.config.doorDir);
  CheckOwnAddress(Exchange.config);

  SetColour(3);
  Exchange.messageNumber = NextMessageNumber(Exchange.config.netmailDir);
  PackAndSendOutbound();
  Exchange.messageNumber = NextMessageNumber(Exchange.config.netmailDir);
  SetColour(3);
  TossInbound();

  SetColour(28, 6);
  PrintLine("DONE! No Errors Detected");
  SetColour(7, 0);
}

int RunExchanger() {
  ResetExchange();
  try {
    RunExchangeSteps();
    return 0;
  } catch (const DoorError& e) {
    SetColour(7, 0);
    std::cerr << ErrorLine(e) << std::endl;
  } catch (const std::exception& e) {
    SetColour(7, 0);
    std::cerr << ExchangerErrorText(err::kDeviceIoError) << ": " << e.what() << std::endl;
  }
  return 1;
}
