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

// One run's times: from its start to its end (wall), and the processor
// time the process itself used (user and system, from wait4's rusage),
// which leaves out its waits for the disk and the machine's other work.
struct RunTimes {
  double wall = 0;
  double processor = 0;
};

// Runs the program to its end. A program that cannot be started or does
// not exit with 0 ends the figures, naming its command.
RunTimes measuredRun(const ProgramRun& run);

// measuredRun's wall seconds.
double timedRun(const ProgramRun& run);

// The peak resident memory of one run, in KiB, with the same rule for
// failures: run under `peakRss` (bench/peak_rss, a small program of its
// own, so the peak is not the figures program's size), which writes the
// figure into the file `scratch`.
long peakKiB(const ProgramRun& run, const std::string& peakRss, const std::string& scratch);

// "quillbrn -q --zone 1 NODELIST.359": the command, program by base name.
std::string commandText(const std::vector<std::string>& argv);

}  // namespace hrmd::bench
