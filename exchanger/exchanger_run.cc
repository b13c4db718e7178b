#include "exchanger/exchanger_run.h"

#include <cstring>
#include <iostream>
#include <vector>

#include "exchanger/config_checks.h"
#include "exchanger/console.h"
#include "exchanger/error_line.h"
#include "exchanger/exchange_state.h"
#include "exchanger/mail_config.h"
#include "exchanger/message_number.h"
#include "exchanger/netmail.h"
#include "exchanger/node_list.h"
#include "exchanger/outbound.h"
#include "exchanger/run_lock.h"
#include "exchanger/toss.h"
#include "exchanger/work_folder.h"
#include "platform/error.h"
#include "platform/run_log.h"
#include "platform/shown_text.h"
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
  if (removed > 0) ConsoleLine("Removed " + std::to_string(removed) + " scratch file(s) of an interrupted run");
}

}  // namespace

void RunExchangeSteps() {
  ClearConsole();
  SetColour(8, 7);
  ConsoleLine(kExchangerTitle);
  SetColour(7, 0);
  // Held to the end of the run: a second run waits, or leaves untouched.
  RunLock runLock;

  const std::string mailConfig = OpenMailConfig();
  ConsoleLine("");
  SetColour(11);
  ConsoleLine("Opening Mail.CFG File for information.....");
  std::vector<int> lines;
  Exchange.config = ParseMailConfig(mailConfig, &lines);
  // Before anything is packed: an archive whose path a mailer cannot open,
  // sent from or to an address that is no address, or packed for a netmail
  // folder that is not there, would never leave this system.
  CheckMailConfig(Exchange.config, lines);
  CheckNodeList(ReadNodeList());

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
  ConsoleLine("DONE! No Errors Detected");
  SetColour(7, 0);
}

namespace {

// The error line on the sysop's screen and the same failure in the run log:
// a scheduled run leaves its trace where nobody watched it.
void ReportFailure(int number, const std::string& line, const std::string& subject) {
  SetColour(7, 0);
  std::cerr << ShownText(line) << std::endl;
  const int failed = AppendRunLog({"zarkpost", "-", number, ExchangerErrorText(number), subject});
  if (failed != 0)
    std::cerr << "(" << kRunLogName << " could not be written: " << std::strerror(failed) << ")" << std::endl;
}

}  // namespace

int RunExchanger() {
  ResetExchange();
  try {
    RunExchangeSteps();
    return 0;
  } catch (const DoorError& e) {
    const std::string line = ErrorLine(e);
    const std::size_t at = line.find("): ");
    ReportFailure(e.number(), line, at == std::string::npos ? "" : line.substr(at + 3));
  } catch (const std::exception& e) {
    ReportFailure(err::kDeviceIoError, ExchangerErrorText(err::kDeviceIoError) + ": " + e.what(), e.what());
  }
  return 1;
}
