/*
 * Picks the writer for the caller's drop file type from a table of function pointers and hands it
 * the path.
 */
#include "dropfiles/write_drop_file.h"

#include "dropfiles/caller_record.h"
#include "dropfiles/drop_kinds.h"

namespace {

struct Writer {
  int type;
  void (*write)(const std::string& path);  // nullptr: nothing is written
};

constexpr Writer kWriters[] = {
    {1, WritePcBoardSys}, {2, WriteUsersSys}, {3, WriteDoorSys},  {4, WriteCallInfo},
    {5, nullptr},         {6, WriteDorInfo},  {7, WriteSfDoors},  {8, WriteUserInfo},
    {9, nullptr},         {10, WriteTriBbs}, {11, WriteDoor32Sys}, {12, WriteChainTxt},
};

}  // namespace

bool WriteDropFile(const std::string& path) {
  for (const auto& w : kWriters) {
    if (w.type != Caller.DropFileType) continue;
    // A type with a null writer still counts as handled and gives true; only a number absent from
    // the table reaches the false below.
    if (w.write) w.write(path);
    return true;
  }
  return false;
}
