/*
 * Turns the results of telnet probes into fixed-width text lines and back, and refuses any line
 * that does not follow the format exactly. Writers and readers share one column order, so a change
 * to a field on one side needs the same change on the other. Times pass through the civil calendar
 * arithmetic below and are stored as UTC digits, independent of the machine's time zone. The code
 * keeps no state and does no file work: callers hand in bytes and get back a value, an empty
 * optional or a verdict.
 */
#include "nodedb/probe_record.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/decimal_number.h"
#include "text/host_grammar.h"

namespace hrmd {

namespace {

constexpr std::string_view kMagic = "HRMDPRB";
constexpr char kVersion = '1';
constexpr int kCountWidth = 7;
constexpr int kSecondsWidth = 6;
// As wide as a written time, because readProbeEntry compares it with a whole time field.
constexpr std::string_view kNever = "--------------";
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back (the civil calendar's own arithmetic, free of the time zone).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so that a leap day falls at its end: January and February
  // belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to land in the 400-year
  // era below it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 1 January has month index 10, and (153 * 10 + 2) / 5 gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 is the distance from 1 March of year 0 to 1970-01-01. For
  // that date: 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day, hour, minute, second;
};

Civil civilFrom(std::time_t time) {
  const int64_t t = static_cast<int64_t>(time);
  int64_t days = t / 86400;
  int64_t rest = t % 86400;
  // A time before 1970 leaves a negative remainder. For -1 this gives day -1 and second 86399,
  // which is 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days counted so far in the era, so that dividing by 365 gives the right
  // year even on the last day of a leap year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March start: January and February go back to the following calendar year.
  return {yoe + era * 400 + (month <= 2),
          month,
          day,
          static_cast<int>(rest / 3600),
          static_cast<int>(rest % 3600 / 60),
          static_cast<int>(rest % 60)};
}

// Fills with zeros but never cuts: 7 at width 2 gives "07", while a number with more digits comes
// out longer and would shift the fields after it.
std::string digits(int64_t n, int width) {
  std::string text = std::to_string(n);
  if (text.size() < static_cast<size_t>(width)) text.insert(0, width - text.size(), '0');
  return text;
}

std::optional<long> number(std::string_view text, long largest) {
  // Signs, blanks and an empty field are turned away here, before the value is read, so a stored
  // number consists of digits alone.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::optional<int> n =
      readDecimal(text, static_cast<int>(std::min<long>(largest, 2147483647)));
  if (!n) return std::nullopt;
  return *n;
}

bool isResultLetter(char c) {
  return c == 'A' || c == 'S' || c == 'R' || c == 'N' || c == 'U' || c == 'X';
}

}  // namespace

// Host left-aligned and port right-aligned, with spaces between. A host beyond kTelnetHostWidth is
// cut, so two that differ only after that width would get the same key.
std::string probeKey(std::string_view host, int port) {
  std::string key(kProbeKeyLength, ' ');
  host.copy(key.data(), std::min<size_t>(host.size(), kTelnetHostWidth));
  const std::string shown = std::to_string(port);
  key.replace(kProbeKeyLength - shown.size(), shown.size(), shown);
  return key;
}

std::string probeEntryBytes(const ProbeEntry& entry) {
  std::string bytes = probeKey(entry.host, entry.port);
  bytes += ' ';
  // The enum's value is the stored letter itself. A new result needs its letter in isResultLetter
  // too, or readProbeEntry refuses the entry.
  bytes += static_cast<char>(entry.last);
  bytes += ' ' + probeTimeText(entry.firstTried);
  bytes += ' ' + probeTimeText(entry.lastTried);
  bytes += ' ' + (entry.lastAnswered ? probeTimeText(*entry.lastAnswered) : std::string(kNever));
  bytes += '\n';
  return bytes;
}

std::optional<ProbeEntry> readProbeEntry(std::string_view bytes) {
  if (bytes.size() != static_cast<size_t>(kProbeEntryLength) || bytes.back() != '\n') {
    return std::nullopt;
  }
  ProbeEntry entry;
  std::string_view host = bytes.substr(0, kTelnetHostWidth);
  // For a field of spaces alone the search returns npos, and adding 1 wraps to 0, which leaves an
  // empty host.
  host = host.substr(0, host.find_last_not_of(' ') + 1);
  if (!isTelnetHost(host)) return std::nullopt;
  entry.host = std::string(host);
  std::string_view port = bytes.substr(kTelnetHostWidth, kTelnetPortWidth);
  // A blank port field becomes empty rather than running past its end; number then refuses it, so
  // port[0] below is read only when there is a digit.
  port.remove_prefix(std::min(port.find_first_not_of(' '), port.size()));
  const std::optional<long> portNumber = number(port, 65535);
  // A leading zero is refused because probeKey never writes one: "   23" is read, "00023" is not.
  if (!portNumber || *portNumber < 1 || port[0] == '0') return std::nullopt;
  entry.port = static_cast<int>(*portNumber);
  size_t at = kProbeKeyLength;
  if (bytes[at] != ' ' || !isResultLetter(bytes[at + 1])) return std::nullopt;
  entry.last = static_cast<ProbeResult>(bytes[at + 1]);
  at += 2;
  std::optional<std::time_t> times[3];
  for (int i = 0; i < 3; ++i, at += 1 + kProbeTimeLength) {
    if (bytes[at] != ' ') return std::nullopt;
    const std::string_view text = bytes.substr(at + 1, kProbeTimeLength);
    // Only the third time, the last answer, may be absent; dashes in either of the first two fail
    // as a time.
    if (i == 2 && text == kNever) continue;
    times[i] = readProbeTime(text);
    if (!times[i]) return std::nullopt;
  }
  entry.firstTried = *times[0];
  entry.lastTried = *times[1];
  entry.lastAnswered = times[2];
  // An answer is a try; the last try's answer is the last answer.
  if (entry.firstTried > entry.lastTried) return std::nullopt;
  if (entry.lastAnswered &&
      (*entry.lastAnswered < entry.firstTried || *entry.lastAnswered > entry.lastTried)) {
    return std::nullopt;
  }
  // An empty lastAnswered also compares unequal, so an entry marked answered must carry an answer
  // time.
  if (entry.last == ProbeResult::kAnswered && entry.lastAnswered != entry.lastTried) {
    return std::nullopt;
  }
  return entry;
}

std::string probeHeaderBytes(const ProbeHeader& header) {
  std::string bytes = std::string(kMagic) + kVersion + " " +
                      digits(static_cast<int64_t>(header.count), kCountWidth) + " " +
                      probeTimeText(header.probed) + " " + digits(header.seconds, kSecondsWidth);
  // Padding makes the header exactly as long as an entry, which readProbeHeader requires.
  bytes.resize(kProbeEntryLength - 1, ' ');
  bytes += '\n';
  return bytes;
}

HeaderCheck readProbeHeader(std::string_view bytes, ProbeHeader& header) {
  if (bytes.size() < kMagic.size() + 1 || bytes.substr(0, kMagic.size()) != kMagic) {
    return HeaderCheck::kDamaged;
  }
  // Another version's file is told apart before its layout is judged.
  if (bytes[kMagic.size()] != kVersion) {
    return bytes[kMagic.size()] >= '0' && bytes[kMagic.size()] <= '9' ? HeaderCheck::kOtherVersion
                                                                      : HeaderCheck::kDamaged;
  }
  if (bytes.size() != static_cast<size_t>(kProbeEntryLength) || bytes.back() != '\n') {
    return HeaderCheck::kDamaged;
  }
  size_t at = kMagic.size() + 1;
  if (bytes[at] != ' ') return HeaderCheck::kDamaged;
  const std::optional<long> count = number(bytes.substr(at + 1, kCountWidth), 9'999'999);
  at += 1 + kCountWidth;
  if (!count || bytes[at] != ' ') return HeaderCheck::kDamaged;
  const std::optional<std::time_t> probed = readProbeTime(bytes.substr(at + 1, kProbeTimeLength));
  at += 1 + kProbeTimeLength;
  if (!probed || bytes[at] != ' ') return HeaderCheck::kDamaged;
  const std::optional<long> seconds = number(bytes.substr(at + 1, kSecondsWidth), 999'999);
  at += 1 + kSecondsWidth;
  if (!seconds) return HeaderCheck::kDamaged;
  // What remains before the line end must be the writer's padding; any other byte there counts as
  // damage.
  const std::string_view rest = bytes.substr(at, bytes.size() - 1 - at);
  if (rest.find_first_not_of(' ') != std::string_view::npos) return HeaderCheck::kDamaged;
  // Assigned only once every field has passed, so the caller's header is unchanged on any other
  // verdict.
  header = {static_cast<size_t>(*count), *probed, *seconds};
  return HeaderCheck::kSound;
}

std::string probeTimeText(std::time_t time) {
  const Civil c = civilFrom(time);
  return digits(c.year, 4) + digits(c.month, 2) + digits(c.day, 2) + digits(c.hour, 2) +
         digits(c.minute, 2) + digits(c.second, 2);
}

std::optional<std::time_t> readProbeTime(std::string_view text) {
  if (text.size() != static_cast<size_t>(kProbeTimeLength)) return std::nullopt;
  const std::optional<long> year = number(text.substr(0, 4), 9999);
  const std::optional<long> month = number(text.substr(4, 2), 12);
  const std::optional<long> day = number(text.substr(6, 2), 31);
  const std::optional<long> hour = number(text.substr(8, 2), 23);
  const std::optional<long> minute = number(text.substr(10, 2), 59);
  const std::optional<long> second = number(text.substr(12, 2), 59);
  if (!year || !month || !day || !hour || !minute || !second || *year < 1970 || *month < 1 ||
      *day < 1) {
    return std::nullopt;
  }
  const int64_t days = daysFromCivil(*year, static_cast<int>(*month), static_cast<int>(*day));
  // 31 February is no date: the day must come back as itself.
  const std::time_t time =
      static_cast<std::time_t>(days * 86400 + *hour * 3600 + *minute * 60 + *second);
  // Day 31 of February 2023 comes back as 3 March, and 3 differs from 31. Comparing the day is
  // enough, since an overrun always lands early in the next month.
  if (civilFrom(time).day != *day) return std::nullopt;
  return time;
}

std::string probeDateText(std::time_t time) {
  const Civil c = civilFrom(time);
  return std::to_string(c.day) + " " + std::string(kMonths[static_cast<size_t>(c.month - 1)]) +
         " " + std::to_string(c.year);
}

// Reads the forms telnetAddressText writes. On false, host may already have been overwritten,
// while port is left alone.
bool splitTelnetAddress(std::string_view text, std::string& host, int& port) {
  std::string_view portText;
  if (text.starts_with('[')) {
    // Brackets are accepted only with a port after them, so "[2001:db8::1]" alone is refused.
    const size_t close = text.find("]:");
    if (close == std::string_view::npos) return false;
    host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else if (const size_t colon = text.find(':');
             colon != std::string_view::npos &&
             text.find(':', colon + 1) == std::string_view::npos) {
    host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
  } else {
    // No colon, or several: the text is all host, so a bare "2001:db8::1" keeps its last group
    // instead of losing it as a port.
    host = std::string(text);
    port = kTelnetDefaultPort;
    return !host.empty();
  }
  const std::optional<long> n = number(portText, 65535);
  if (!n || *n < 1 || host.empty()) return false;
  port = static_cast<int>(*n);
  return true;
}

}  // namespace hrmd
