#pragma once
// The listing file UFO.$$$ and its archive DATA.ZIP.
#include <cstdint>
#include <functional>
#include <string>

// Writes the block of every record of `database` into the listing file,
// emptying an old one first; `progress` is told each record number.
void WriteListing(const std::string& database, const std::string& listing,
                  const std::function<void(int32_t)>& progress = {});

// "PKZIP DATA.ZIP UFO.$$$": adds the listing to the archive as UFO.$$$, or
// replaces the member of that name. A failure is a run-time error.
void CompressListing(const std::string& listing, const std::string& archive);
