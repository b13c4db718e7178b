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

// `netmailDir`/<number>.msg
std::string MessagePath(const std::string& netmailDir, int16_t number);

// A message is written in two steps that a resumed run tells apart: staged
// whole under `staged`, a name in the netmail folder no tosser reads (it
// replaces what a killed run left there), then published under its number.
// Once staged, a staged file that is gone was published.
void StageNetmail(const ExchangerConfig& config, const NodeEntry& entry,
                  const std::string& archiveName, const std::string& staged);
// Moves the staged message to <number>.msg unless that name is taken: false
// (nothing moved) when it is.
bool PublishNetmail(const std::string& staged, const std::string& netmailDir, int16_t number);

// Writes `netmailDir`/<number>.msg from the clock's date and time (staged,
// then published); "File already exists" when the number is taken.
void WriteNetmail(const ExchangerConfig& config, const NodeEntry& entry, const std::string& archiveName,
                  int16_t number);
