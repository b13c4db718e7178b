#include "exchanger/exchanger_run.h"

#include <iostream>

#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/mail_config.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/outbound.h"
#include "exchanger/run_lock.h"
#include "exchanger/toss.h"
#include "exchanger/work_folder.h"
#include "platform/error.h"
#include "records/record_scratch.h"
#include "records/records_lock.h"

namespace {

// What killed runs left half made goes first; the steps they left half done
// are finished by the steps themselves.
void CleanUpAfterKilledRuns() {
  int removed = RemoveRunScratch(Exchange.config.netmailDir);
  {
    RecordsLock lock(".");  // settles a door's or a toss's write left pending
    removed += RemoveRecordScratch(".");
  }
  if (removed > 0) PrintLine("Removed " + std::to_string(removed) + " scratch file(s) of an interrupted run");
}

}  // namespace

void RunExchangeSteps() {
  ClearConsole();
  SetColour(8, 7);
  PrintLine(kExchangerTitle);
  SetColour(7, 0);
  // Held to the end of the run: a second run waits, or leaves untouched.
  RunLock runLock;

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
  PrepareWorkFolder();
  CleanUpAfterKilledRuns();
  Exchange.messageNumber = NextMessageNumber(Exchange.config.netmailDir);
  PackAndSendOutbound();
  Exchange.messageNumber = NextMessageNumber(Exchange.config.netmailDir);
  SetColour(3);
  TossInbound();

  RemoveWorkFolderIfEmpty();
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
