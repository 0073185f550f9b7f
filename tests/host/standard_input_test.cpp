#include "host/standard_input.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/run_ending.h"
#include "host/input_loop.h"
#include "host/signals.h"
#include "keyboard/keyboard.h"
#include "recording_loop_listeners.h"
#include "run_ending_of.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

using testing::EndingOf;

// A pipe whose reading end stands in for redirected standard input.
class InputPipe {
 public:
  InputPipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~InputPipe() {
    CloseWriter();
    close(fds_[0]);
  }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  int reader() const { return fds_[0]; }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::string EveryByteValue(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  return bytes;
}

std::string ReadToEnd(StandardInput& input) {
  std::string bytes;
  while (const std::optional<std::uint8_t> byte = input.ReadByte()) bytes.push_back(static_cast<char>(*byte));
  return bytes;
}

struct ReadCounter {
  int calls = 0;
  StandardInput::ReadCall Call() {
    return [this](int fd, void* buffer, std::size_t size) {
      ++calls;
      return ::read(fd, buffer, size);
    };
  }
};

class StandardInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    TakePendingSignals();
  }
  void TearDown() override { TakePendingSignals(); }

  InputLoop loop_;
};

TEST_F(StandardInputTest, TenThousandBytesTakeAFewReadsAndComeOutInOrder) {
  InputPipe pipe;
  const std::string bytes = EveryByteValue(10000);
  pipe.Write(bytes);
  pipe.CloseWriter();
  ReadCounter reads;
  int flushes = 0;
  StandardInput input(loop_, pipe.reader(), [&] { ++flushes; }, {}, reads.Call());

  EXPECT_EQ(ReadToEnd(input), bytes);
  EXPECT_LE(reads.calls, 10000 / static_cast<int>(StandardInput::kBufferSize) + 2);
  EXPECT_EQ(flushes, reads.calls) << "standard output is flushed before every read";
}

TEST_F(StandardInputTest, TheEndStaysTheEndWithoutReadingAgain) {
  InputPipe pipe;
  pipe.Write("x");
  pipe.CloseWriter();
  ReadCounter reads;
  StandardInput input(loop_, pipe.reader(), {}, {}, reads.Call());
  EXPECT_EQ(input.ReadByte(), std::uint8_t{'x'});
  EXPECT_EQ(input.ReadByte(), std::nullopt);
  const int callsAtEnd = reads.calls;
  EXPECT_EQ(input.ReadByte(), std::nullopt);
  EXPECT_EQ(reads.calls, callsAtEnd);
}

// Reads that cut a UTF-8 character give it whole once its last byte is
// there, and one cut off by the end gives its bytes as they are.
TEST_F(StandardInputTest, TakesTheBytesInTheCharsetItIsGiven) {
  for (const std::size_t readSize : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
    SCOPED_TRACE(readSize);
    InputPipe pipe;
    pipe.Write("Stra\xC3\x9F" "e Caf\xC3\xA9\r\n\xE2\x94");
    pipe.CloseWriter();
    StandardInput input(loop_, pipe.reader(), {}, [] { return AnswersCharset::Of(GlyphEncoding::Utf8()); },
                        [readSize](int fd, void* buffer, std::size_t size) {
                          return ::read(fd, buffer, std::min(size, readSize));
                        });
    EXPECT_EQ(ReadToEnd(input), "Stra\xE1" "e Caf\x82\r\n\xE2\x94");
  }
}

// The locale is loaded only when the answers need it: ASCII reads the
// same in every charset.
TEST_F(StandardInputTest, AsksForTheCharsetOnlyAtTheFirstBytePastAscii) {
  InputPipe pipe;
  pipe.Write("xY\r\nGlimt\r\n");
  int asked = 0;
  StandardInput input(loop_, pipe.reader(), {}, [&asked] {
    ++asked;
    return AnswersCharset::Of(GlyphEncoding::Utf8());
  }, [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, std::min<std::size_t>(size, 4)); });
  std::string read;
  while (read.size() < 11) {
    const std::span<const std::uint8_t> pending = input.Pending();
    ASSERT_FALSE(pending.empty());
    read.append(pending.begin(), pending.end());
    input.Take(pending.size());
  }
  EXPECT_EQ(read, "xY\r\nGlimt\r\n");
  EXPECT_EQ(asked, 0);
  pipe.Write("Stra\xC3\x9F" "e\r\n");
  pipe.CloseWriter();
  EXPECT_EQ(ReadToEnd(input), "Stra\xE1" "e\r\n");
  EXPECT_EQ(asked, 1);
}

TEST_F(StandardInputTest, ReadsAFileWithEveryByteValue) {
  char name[] = "/tmp/ostrivane-stdin-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  const std::string bytes = EveryByteValue(5000) + std::string{'\0', '\x1A', '\r', '\n', '\xFF'};
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  StandardInput input(loop_, fd);
  EXPECT_EQ(ReadToEnd(input), bytes);
  close(fd);
}

TEST_F(StandardInputTest, ATerminationSignalCuttingAReadShortEndsTheRun) {
  InputPipe pipe;
  pipe.Write("k");  // the wait before the read ends at once
  StandardInput input(loop_, pipe.reader(), {}, {}, [](int, void*, std::size_t) -> ssize_t {
    raise(SIGTERM);
    errno = EINTR;
    return -1;
  });
  EXPECT_EQ(EndingOf([&] { input.ReadByte(); }), RunEnding::Termination(SIGTERM)) << "the read went on";
}

TEST_F(StandardInputTest, AnyOtherSignalCuttingAReadShortIsPassedOnAndTheReadRetried) {
  InputPipe pipe;
  pipe.Write("k");
  bool interrupted = false;
  testing::RecordingLoopKeyEvents keyboard;
  loop_.AttachKeyEvents(&keyboard);
  StandardInput input(loop_, pipe.reader(), {}, {}, [&](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (!interrupted) {
      interrupted = true;
      raise(SIGINT);
      errno = EINTR;
      return -1;
    }
    return ::read(fd, buffer, size);
  });
  EXPECT_EQ(input.ReadByte(), std::uint8_t{'k'});
  EXPECT_EQ(keyboard.breaks, 1) << "the break went to the keyboard through the loop";
  loop_.AttachKeyEvents(nullptr);
}

TEST_F(StandardInputTest, ATerminationSignalWhileTheReadWaitsEndsTheRun) {
  InputPipe pipe;
  raise(SIGTERM);
  StandardInput input(loop_, pipe.reader());
  EXPECT_EQ(EndingOf([&] { input.ReadByte(); }), RunEnding::Termination(SIGTERM)) << "the wait went on";
}

TEST_F(StandardInputTest, AReadErrorCountsAsTheEnd) {
  InputPipe pipe;
  pipe.Write("k");
  StandardInput input(loop_, pipe.reader(), {}, {}, [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(input.ReadByte(), std::nullopt);
}

TEST_F(StandardInputTest, KeyPollsOverARedirectedPipeGiveEachByteThenEndTheRun) {
  InputPipe pipe;
  pipe.Write(std::string{'\0', 'Y', '\x03', '\xE0'});
  pipe.CloseWriter();
  StandardInput input(loop_, pipe.reader());
  testing::ScriptedKeys events{testing::ScriptedKeys::AtEnd::WakeUp};
  ConsoleFacts facts;
  facts.stdinRedirected = true;
  Keyboard keyboard(events, input, facts);
  EXPECT_EQ(keyboard.PollKey(), ByteString(1, '\0'));
  EXPECT_EQ(keyboard.PollKey(), "Y");
  EXPECT_EQ(keyboard.PollKey(), "\x03");
  EXPECT_EQ(keyboard.PollKey(), "\xE0");
  EXPECT_EQ(EndingOf([&] { keyboard.PollKey(); }), RunEnding::InputExhausted());
}

}  // namespace
}  // namespace ostrivane
