/*
 * Runs a program to its end with files as its standard streams, then reads them back as strings.
 * With files instead of pipes, neither side can block on a full pipe, however long the input or
 * output.
 */
#include "support/piped_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/run_program.h"
#include "testsupport/scratch_dir.h"

PipedResult RunPiped(const std::vector<std::string>& argv, const std::string& directory,
                     const std::string& input) {
  ScratchDir files;  // kept apart from the program's own directory
  WriteWholeFile(files.File("in"), input);
  const int in = open(files.File("in").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(files.File("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int err = open(files.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  // Throws, so that a failed setup is not mistaken for the program's own -1.
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot prepare the program's files");
  RunOptions options;
  options.stdin_fd = in;
  options.stdout_fd = out;
  options.stderr_fd = err;
  options.directory = directory;
  options.search_path = false;
  const RunResult run = RunProgram(argv, options);
  close(in);
  close(out);
  close(err);
  PipedResult result;
  result.out = ReadWholeFile(files.File("out"));
  result.err = ReadWholeFile(files.File("err"));
  // Exit codes are never negative, so -1 cannot be confused with one.
  result.exit_code = run.outcome == RunOutcome::kExited ? run.exit_code : -1;
  return result;
}
