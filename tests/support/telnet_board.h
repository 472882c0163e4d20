// A telnet board on loopback for the gateway's tests and figures: a
// listening socket on 127.0.0.1 that the test starts, whose thread serves
// one caller at a time as its script says, and keeps what each caller
// sent it. Its own small reading of telnet (data, IAC IAC, negotiation,
// subnegotiation) tells the door's data from its answers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hrmd::testing {

enum class BoardScript {
  // Negotiates (WILL ECHO, WILL SGA, WILL and DO BINARY, DO TTYPE, DO
  // NAWS, a TTYPE SEND, DO of an option no one has), then sends its
  // banner: ANSI colour, every byte value 0 to 255 (255 as IAC IAC), and
  // kBannerEnd; then echoes every data byte, and hangs up once the data
  // ends in kHangUpRequest, after kGoodbye.
  kTelnet,
  // Accepts and sends nothing, keeping the connection open.
  kSilent,
  // Sends flood bytes of ANSI art (data with no byte 255) as fast as the
  // caller takes them, then hangs up.
  kFlood,
  // Without end, as fast as the caller takes them: option negotiations
  // (WILL, DO, WONT, DONT of every option in turn).
  kEndlessCommands,
  // IAC SB and then bytes without end, never an IAC SE.
  kEndlessSubnegotiation,
  // Random bytes without end, stray IACs and all.
  kGarbage,
  // Begins a compressed stream (IAC SB MCCP2 IAC SE) no one asked for,
  // then data that claims to be compressed.
  kCompress,
};

// What the board read of one caller's stream.
struct BoardHeard {
  std::string raw;                   // every byte
  std::string data;                  // the data bytes, IAC IAC as 255
  std::vector<std::string> answers;  // "WILL 24", "DONT 200", ...
  std::string terminalType;          // from IAC SB TTYPE IS ... IAC SE
  int columns = 0, rows = 0;         // from IAC SB NAWS ... IAC SE
};

class TelnetBoard {
 public:
  static constexpr char kBannerEnd[] = "\r\n-- end of the bytes --\r\n";
  static constexpr char kHangUpRequest[] = "BYE!";
  static constexpr char kGoodbye[] = "\r\nThe board says goodbye.\r\n";

  explicit TelnetBoard(BoardScript script, size_t floodBytes = 0);
  ~TelnetBoard();
  TelnetBoard(const TelnetBoard&) = delete;
  TelnetBoard& operator=(const TelnetBoard&) = delete;

  int port() const { return port_; }
  // The banner's bytes as a caller's terminal gets them (IAC IAC as 255).
  static std::string bannerData();
  // Callers served so far (their connections ended).
  int served() const { return served_.load(); }
  // Waits up to `seconds` until `count` callers were served, or one is
  // connected now (`count` 0); false at the limit.
  bool waitServed(int count, double seconds = 20);
  bool waitConnected(double seconds = 20);
  // What the last caller (or the one connected now) sent so far.
  BoardHeard heard() const;
  // Waits up to `seconds` until the data heard ends with `text`.
  bool waitHeard(const std::string& text, double seconds = 20);
  // Closes the connection of the caller connected now: the board hangs up.
  void hangUp();

 private:
  void run();
  void serve(int fd);
  void take(const char* bytes, size_t size);

  BoardScript script_;
  size_t floodBytes_;
  int listener_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  int hangUp_[2] = {-1, -1};
  std::atomic<int> served_{0};
  std::atomic<bool> connected_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  BoardHeard heard_;
  int state_ = 0;  // where the reading of telnet is
  int option_ = 0;
  std::string sub_;
  std::thread thread_;
};

}  // namespace hrmd::testing
