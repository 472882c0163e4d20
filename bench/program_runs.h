// Running a program the way the figures need it: timed from its start to
// its end, or watched for the peak of its memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hrmd::bench {

struct ProgramRun {
  ProgramRun(std::vector<std::string> arguments) : argv(std::move(arguments)) {}

  std::vector<std::string> argv;     // argv[0] is the program's path, or a name on PATH
  std::string output = "/dev/null";  // where its standard output goes; errors go nowhere
};

// The seconds from starting the program to its end. A program that cannot
// be started or does not exit with 0 ends the figures, naming its command.
double timedRun(const ProgramRun& run);

struct PeakMemory {
  long kib = -1;
  // VmHWM read as the program exits; when the kernel refuses to let it be
  // watched so, the getrusage peak (which also counts the moment before
  // exec, when the child was still a copy of the bench), marked inexact.
  bool exact = false;
};

// The peak resident memory of one run, with the same rule for failures.
PeakMemory peakMemory(const ProgramRun& run);

// "quillbrn -q --zone 1 NODELIST.359": the command, program by base name.
std::string commandText(const std::vector<std::string>& argv);

}  // namespace hrmd::bench
