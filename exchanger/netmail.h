#pragma once
// One FidoNet stored message (*.MSG): a private, local file-attach message
// from this system to one node, whose subject is the path of the archive.
#include <cstdint>
#include <string>

#include "exchanger/mail_config.h"
#include "exchanger/node_list.h"
#include "platform/clock.h"

inline constexpr std::size_t kStoredMessageHeaderSize = 190;
inline constexpr uint16_t kNetmailAttribute = 0x0191;  // Private, FileAttached, KillSent, Local
inline constexpr std::size_t kSubjectFieldSize = 72;

// `doorDir` joined to the archive name: with "\" when it is a DOS path
// (a drive letter or a backslash in it), with "/" otherwise.
std::string AttachedPath(const std::string& doorDir, const std::string& archiveName);

// Raises "Bad file name" when the attached path of an archive in `doorDir`
// could not be sent: a blank or a comma in it (a tosser splits there), or
// longer than the 71 bytes before the subject's NUL.
void CheckAttachedPath(const std::string& doorDir);

// Raises "Overflow" when one of this system's four address values would not
// fit the message header.
void CheckOwnAddress(const ExchangerConfig& config);

// "DD Mon YY  HH:MM:SS"
std::string NetmailDateTime(const DateTime& t);

// The whole message file: the 190-byte header, then the control lines.
std::string NetmailBytes(const ExchangerConfig& config, const NodeEntry& entry, const std::string& archiveName,
                         const DateTime& when);

// Writes `netmailDir`/<number>.msg from the clock's date and time.
void WriteNetmail(const ExchangerConfig& config, const NodeEntry& entry, const std::string& archiveName,
                  int16_t number);
