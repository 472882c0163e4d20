// The door as a board's telnet client: its answers, and the bounds that
// let fixed buffers hold what it passes on, whatever the board sends.
#include "gateway/board_telnet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hrmd {
namespace {

struct Recorded : BoardTelnet::Sink {
  void toCaller(std::string_view bytes) override { caller += bytes; }
  void toBoard(std::string_view bytes) override { board += bytes; }
  std::string caller, board;
};

std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

TEST(BoardTelnet, AnswersAsTheBoardsClientAndRefusesTheRest) {
  Recorded sink;
  BoardTelnet telnet(sink, 132, 255);
  // WILL ECHO, WILL SGA, DO BINARY, DO TTYPE, TTYPE SEND, DO NAWS, WILL 200.
  telnet.received(bytes({255, 251, 1,  255, 251, 3,   255, 253, 0,  255, 253, 24,
                         255, 250, 24, 1,   255, 240, 255, 253, 31, 255, 251, 200}));
  EXPECT_EQ(sink.board, bytes({255, 253, 1, 255, 253, 3,   255, 251, 0,   255, 251, 24, 255,
                               250, 24,  0, 'A', 'N', 'S', 'I', 255, 240, 255, 251, 31, 255,
                               250, 31,  0, 132, 0,   255, 255, 255, 240, 255, 254, 200}));
  EXPECT_EQ(sink.caller, "");
  sink.board.clear();
  telnet.send(bytes({'a', 255, 'b'}));
  EXPECT_EQ(sink.board, bytes({'a', 255, 255, 'b'}));
}

// What the board sends, without end, in chunks as the gateway reads them:
// the caller gets no more than came, the board's answers stay within
// answerRoom, and nothing crashes or hangs.
TEST(BoardTelnet, EndlessCommandsSubnegotiationsAndGarbageStayBounded) {
  uint64_t seed = 7;
  const auto garbage = [&] {
    std::string out;
    for (int i = 0; i < 4096; ++i)
      out += static_cast<char>((seed = seed * 6364136223846793005u + 1) >> 56);
    return out;
  };
  std::string commands;
  for (int i = 0; commands.size() < 4096; ++i) commands += bytes({255, 251 + i % 4, i % 256});
  const std::string sub = bytes({255, 250, 200}) + std::string(4093, 'x');
  const struct {
    const char* name;
    std::string first, chunk;
  } cases[] = {
      {"commands", "", commands},
      {"subnegotiation", sub, std::string(4096, 'x')},
      {"garbage", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded sink;
    BoardTelnet telnet(sink, 80, 24);
    for (int round = 0; round < 256; ++round) {
      const std::string chunk = round == 0 && !c.first.empty() ? c.first
                                : c.chunk.empty()              ? garbage()
                                                               : c.chunk;
      sink.caller.clear();
      sink.board.clear();
      telnet.received(chunk);
      EXPECT_LE(sink.caller.size(), chunk.size());
      EXPECT_LE(sink.board.size(), BoardTelnet::answerRoom(chunk.size()));
    }
  }
}

TEST(BoardTelnet, ACompressedStreamNoOneAskedForPassesNothingOn) {
  Recorded sink;
  BoardTelnet telnet(sink, 80, 24);
  telnet.received("before" + bytes({255, 250, 86, 255, 240}) + std::string(4096, 'z'));
  EXPECT_TRUE(telnet.garbled());
  EXPECT_EQ(sink.caller, "before");
  telnet.received(std::string(4096, 'z'));
  EXPECT_EQ(sink.caller, "before");
}

}  // namespace
}  // namespace hrmd
