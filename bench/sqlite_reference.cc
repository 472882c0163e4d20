#include "sqlite_reference.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace hrmd::bench {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "sqlite reference: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
  std::exit(1);
}

void run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite reference: %s: %s\n", sql.c_str(), error ? error : "");
    std::exit(1);
  }
}

// Column k holds key k's field; the zone is column z.
std::string column(int field) {
  return field == kZoneField ? "z" : "k" + std::to_string(field);
}

}  // namespace

SqliteReference::SqliteReference(const std::string& dataFile, const Layout& layout) {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) fail(db_, "open");
  std::ifstream in(dataFile, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every field searched, and the zone of a wide record, as blobs: SQLite
  // compares blobs byte by byte as unsigned numbers, as the door does.
  std::vector<int> fields;
  for (int k = 1; k <= kKeyCount; ++k)
    fields.push_back(sortKeyInfo(sortKeyFromNumber(k)).fieldSearched);
  if (layout.fieldCount >= kZoneField) fields.push_back(kZoneField);
  std::string create = "CREATE TABLE boards(id INTEGER PRIMARY KEY";
  std::string insert = "INSERT INTO boards VALUES(?";
  for (int f : fields) {
    create += ", " + column(f) + " BLOB";
    insert += ", ?";
  }
  run(db_, create + ")");
  run(db_, "BEGIN");
  sqlite3_stmt* row = nullptr;
  if (sqlite3_prepare_v2(db_, (insert + ")").c_str(), -1, &row, nullptr) != SQLITE_OK) {
    fail(db_, "prepare the insert");
  }
  const size_t length = static_cast<size_t>(layout.recordLength);
  std::string value;
  for (size_t r = 0; r + length <= data.size(); r += length) {
    sqlite3_bind_int(row, 1, static_cast<int>(r / length) + 1);
    for (size_t i = 0; i < fields.size(); ++i) {
      const int f = fields[i];
      value.assign(data, r + static_cast<size_t>(layout.fieldOffsets[f]),
                   static_cast<size_t>(layout.fieldWidths[f]));
      const bool folded =
          f != kZoneField && f <= 8 && sortKeyInfo(sortKeyFromNumber(f == 8 ? 7 : f)).fieldFolded;
      if (folded) value = foldUpper(value);
      sqlite3_bind_blob(row, static_cast<int>(i) + 2, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT);
    }
    if (sqlite3_step(row) != SQLITE_DONE) fail(db_, "insert");
    sqlite3_reset(row);
  }
  sqlite3_finalize(row);
  run(db_, "COMMIT");
  // Each key's index in the key's order; its query asks for that order.
  for (int k = 1; k <= kKeyCount; ++k) {
    std::string order = column(sortKeyInfo(sortKeyFromNumber(k)).fieldSearched);
    for (int f : layout.thenBy[k]) {
      if (f != 0) order += ", " + column(f);
    }
    run(db_, "CREATE INDEX key" + std::to_string(k) + " ON boards(" + order + ")");
    const std::string field = column(sortKeyInfo(sortKeyFromNumber(k)).fieldSearched);
    const std::string query =
        "SELECT id FROM boards WHERE " + field + " >= ?1 AND " + field + " < ?2 ORDER BY " + order;
    if (sqlite3_prepare_v2(db_, query.c_str(), -1, &queries_[k], nullptr) != SQLITE_OK) {
      fail(db_, "prepare " + query);
    }
  }
  run(db_, "ANALYZE");
}

SqliteReference::~SqliteReference() {
  for (sqlite3_stmt* query : queries_) sqlite3_finalize(query);
  sqlite3_close(db_);
}

void SqliteReference::search(SortKey key, std::string_view text, std::vector<int>& out) {
  out.clear();
  sqlite3_stmt* query = queries_[keyNumber(key)];
  // Every value that begins with the text lies from the text up to the
  // text with its last byte one higher (no text here ends in 0xFF).
  std::string past(text);
  past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
  sqlite3_bind_blob(query, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  sqlite3_bind_blob(query, 2, past.data(), static_cast<int>(past.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(query) == SQLITE_ROW) out.push_back(sqlite3_column_int(query, 0));
  sqlite3_reset(query);
}

}  // namespace hrmd::bench
