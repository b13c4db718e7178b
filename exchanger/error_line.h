#pragma once
// How a run that stops reports why: one line naming the error with the
// standard texts of the file layer.
#include <string>

#include "platform/error.h"
#include "platform/zip_archive.h"

// The text of an error number as the exchanger words it ("Input past end of
// file" where the door's table is shorter).
std::string ExchangerErrorText(int number);

// "File not found (error 53): MAIL.CFG"
std::string ErrorLine(const DoorError& e);

// Rethrows an archive failure as the run-time error it is reported as.
[[noreturn]] void RaiseArchiveError(const ZipError& e, const std::string& detail = "");
