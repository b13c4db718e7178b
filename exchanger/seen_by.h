#pragma once
// SEENBY.DAT: the address of the system that packed an archive, four lines
// (zone, net, node, point) ended by CR LF.
#include <string>

#include "exchanger/mail_config.h"
#include "exchanger/node_list.h"

inline constexpr const char* kSeenByName = "SEENBY.DAT";

// Appends ownZone, ownNet, ownNode, ownPoint as read from MAIL.CFG.
void AppendSeenBy(const std::string& path, const ExchangerConfig& config);

// The first four lines as text; "Input past end of file" when there are fewer.
NodeEntry ReadSenderAddress(const std::string& path);
