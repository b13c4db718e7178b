#pragma once
// The door's configuration file and the drop-file name it points to.
#include <string>

#include "platform/text_trim.h"  // Trimmed, for the configuration's lines and names

// Upper-cases and trims the drop-file path, then replaces the first
// %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID% by the environment's values
// (an unset variable gives an empty text).
std::string DropFilePathFrom(const std::string& line);

// Reads the configuration file named by Call.ConfigPath (trimmed) into Call:
// DropFilePath, SystemName, SysopFirstName, SysopLastName, SysopName. For a
// GTUSER.BBS path also lines 5 and 6 into Caller.ComPort and
// Caller.NodeNumber (each at least 1). A missing file or one of fewer than
// four lines raises the door error of the error table.
void ReadDoorConfiguration();
