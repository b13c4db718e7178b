#pragma once
// MAIL.CFG and node.dat checked before anything is packed. A value of the
// wrong kind (a comma in the first line shifts every value by one) would
// otherwise send sightings to a wrong address, attach a file the mailer
// cannot find, or stop the run after ufo.tmp was already packed.
#include <string>
#include <vector>

#include "exchanger/mail_config.h"
#include "exchanger/node_list.h"

// Every value of MAIL.CFG for its kind: the four address values whole
// numbers in range, the door directory a path the mailer can open that is
// the directory zarkpost runs in, the netmail and inbound folders existing
// and usable. `lines` gives the line of each value (ParseMailConfig). The
// first bad value raises its error with the line and the value named.
void CheckMailConfig(const ExchangerConfig& config, const std::vector<int>& lines);

// Every entry of node.dat a whole address, and no group left incomplete.
void CheckNodeList(const NodeList& list);

// One address value, leading and trailing blanks allowed: "Overflow" when no
// message header could hold it, "Type mismatch" when it is not a whole
// number from `lowest` to 32767. `what` names the value in the error line.
void CheckAddressNumber(const std::string& value, int lowest, const std::string& what);
