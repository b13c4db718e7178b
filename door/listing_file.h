#pragma once
// The listing file UFO.$$$ and its archive DATA.ZIP.
#include <cstdint>
#include <functional>
#include <string>

#include "records/record_scan.h"

// Writes the block of every record of `database` into the listing file,
// emptying an old one first; `progress` is told each record number.
void WriteListing(const std::string& database, const std::string& listing,
                  const std::function<void(int32_t)>& progress = {});

// How the listing's pass cuts its work: blocks of 128 records (about 165 KiB
// of text each, as pigz's blocks) and about 3 MiB of finished blocks waiting
// for the writer, on ScanWorkers() threads: some 6 MB at eight threads
// whatever the size of the database, and the writer's pauses on a loaded
// machine do not stop the workers at once.
ScanOptions ListingScanOptions();

// Both steps in one pass: the listing file of WriteListing, and DATA.ZIP with
// it as its member as CompressListing makes it. The blocks of records are
// formatted and deflated on several cores, and the calling thread writes each
// to the listing file and the archive's stream in file order as it comes, so
// the compressing overlaps the formatting; `progress` is told each record
// number in order and the last record becomes the current one. Peak memory
// is bounded by `options` whatever the size of the database. The archive is
// touched only when the whole listing was written; a failure on the way is a
// run-time error and leaves an earlier archive as it was.
void WriteAndCompressListing(const std::string& database, const std::string& listing,
                             const std::string& archive,
                             const std::function<void(int32_t)>& progress = {},
                             ScanOptions options = ListingScanOptions());

// "PKZIP DATA.ZIP UFO.$$$": adds the listing to the archive as UFO.$$$, or
// replaces the member of that name. A failure is a run-time error.
void CompressListing(const std::string& listing, const std::string& archive);
