// Where a run's database goes, checked before any list is read and
// anything is written, so that a slip of the sysop's ends in one sentence
// saying what is wrong and what to do rather than in a database built
// where no door reads it, or of another layout than the one the door had:
//   --install ROOT   ROOT is no build of an install root (db/current);
//   -o DIR           DIR is there, and is no install root;
//   either, and .    the directory is one this user can write (else whose
//                    it is, and how to build there), and the run keeps the
//                    layout the database there has unless --wide or
//                    --classic says which.
#pragma once

#include <string>

#include "quillbrn/runs/run_context.h"

namespace hrmd::quillbrn {

// Throws BuildError.
void checkDatabaseTarget(const RunContext& run);

// `path` as a shell word for a command the sysop may copy: as it is when
// it holds nothing the shell reads, else in single quotes.
std::string shellWord(const std::string& path);

}  // namespace hrmd::quillbrn
