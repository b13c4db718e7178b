#pragma once
// Where a configured drop-file path lives on disk. The path is used as
// configured; "/" and "\\" both separate directories, and each part is
// matched case-blind, so /bbs/node1/door.sys is found from .../DOOR.SYS.
// Where a folder has several spellings on disk, the one the rest of the path
// (and the file) goes on in is meant.
#include <string>
#include <string_view>

// The existing file the path names, or "" when there is none.
std::string FindDropFile(std::string_view configured);

// The file to write for the path: the existing one, else its directory with
// the upper-case DOS spelling of the name.
std::string DropFileForWriting(std::string_view configured);

// The path with its last `count` characters replaced by `tail` (the derived
// paths: DOOR.SYS beside USERINFO.DAT, PCBOARD.SYS beside USERS.SYS ...).
std::string ReplaceTail(std::string_view path, size_t count, std::string_view tail);
