#pragma once
// Fixed-size records of the PCBoard files, numbered from 1.
#include <cstdint>
#include <string>

constexpr size_t kPcbSysRecordSize = 128;

// The whole file (for PCBOARD.SYS, whose length decides what is read).
std::string ReadFileBytes(const std::string& file);

// Record `number` of `size` bytes. A number below 1, or a record beyond the
// end of the file, is error 63 (Bad record number): nothing is read from a
// wrong or negative offset.
std::string ReadRecord(const std::string& file, size_t size, int number);

// Writes record `number` in place, with the same checks; the file must
// exist and already hold the record, so nothing is created or extended.
void WriteRecord(const std::string& file, size_t size, int number, const std::string& bytes);
