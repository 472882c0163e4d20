// The step every kind of run ends in: a list read into records, checked,
// written or installed, and summed up.
#pragma once

#include <string>

#include "quillbrn/list/node_list_reader.h"
#include "quillbrn/list/record_fitter.h"
#include "quillbrn/runs/run_context.h"

namespace hrmd::quillbrn {

// A list read into records: the reader's account and the fitter's.
struct ReadList {
  NodeListContents contents;
  FitResult fit;
  int notAnswering = 0;  // boards --answered-within left out
};

// Reads `text` into records, saying nothing yet. Each entry is fitted as
// it is read, so only the records are held, and one outside the filters is
// only counted; the notes are made only for -v, which prints them.
ReadList readList(const RunContext& run, const std::string& text);

// Warns of a node list whose first line states no checksum, and of one
// whose checksum does not match (a failure with --strict). Throws
// BuildError.
void checkChecksum(const RunContext& run, const std::string& text, const std::string& listName);

// Builds the database from the list `text`, named `listName` in messages.
// `record`, when given, is written beside the database once it is in
// place, so a failed build never leaves a record of it. Throws BuildError.
void buildList(RunContext& run, const std::string& text, const std::string& listName,
               const std::string& record = "");
// The same for a list already `read` from `text`.
void buildList(RunContext& run, ReadList& read, const std::string& text,
               const std::string& listName, const std::string& record = "");

}  // namespace hrmd::quillbrn
