// The terminal's console: log lines at once on standard output, the progress line on a terminal
// only, and the questions answered from standard input or by --sim.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "terminal/ProgressLine.h"
#include "terminal/TerminalConsole.h"

using namespace zelvano;
using namespace zelvano::terminal;

namespace {

// Holds the strings behind a console's streams. On() hands out the streams themselves, not copies,
// so this object must outlive the console made from it; the tests declare it first.
struct Streams {
  explicit Streams(const std::string& input = {}) : in(input) {}
  TerminalStreams On(bool terminal) { return {in, out, err, terminal}; }
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
};

// The bar has 30 cells, 15 of them filled at 50%, and the number is padded to three places, so the
// text keeps its length up to 100%.
const std::string kHalf = "[###############...............]  50%";
// Back to the start, 37 blanks over the 37 characters of the bar, and back again, so that the next
// text begins in the first column.
const std::string kErase = "\r" + std::string(kHalf.size(), ' ') + "\r";

}  // namespace

TEST(TerminalConsole, eachLineReachesStandardOutputAtOnce) {
  Streams io;
  TerminalConsole console(io.On(false), false);
  console.AppendLine("gbak: primeira");
  EXPECT_EQ(io.out.str(), "gbak: primeira\n");
  console.AppendLine("");
  // Clearing has no effect on what was already printed: the expected output runs on across it.
  console.ClearLog();
  console.AppendLine("terceira");
  EXPECT_EQ(io.out.str(), "gbak: primeira\n\nterceira\n");
  EXPECT_EQ(io.err.str(), "");
}

TEST(TerminalConsole, withoutTerminalTheProgressIsKeptButNotDrawn) {
  Streams io;
  TerminalConsole console(io.On(false), false);
  console.SetProgressMaximum(200);
  console.SetProgressPosition(100);
  console.AppendLine("linha");
  // The position is kept even when nothing is drawn, so a caller reads the same state with or
  // without a terminal.
  EXPECT_EQ(console.ProgressState(), (operations::ProgressBarState{200, 100}));
  EXPECT_EQ(io.err.str(), "");
  EXPECT_EQ(io.out.str(), "linha\n");
}

TEST(TerminalConsole, onATerminalTheBarStepsAsideForEachLineAndGoesAtTheEnd) {
  Streams io;
  TerminalConsole console(io.On(true), false);
  console.SetProgressMaximum(200);
  EXPECT_EQ(io.err.str(), "") << "an empty bar is not drawn";
  console.SetProgressPosition(100);
  // 101 of 200 is 50.5%, cut to 50, and 15.15 cells, cut to 15.
  console.SetProgressPosition(101);  // same text: not drawn again
  EXPECT_EQ(io.err.str(), "\r" + kHalf);
  console.AppendLine("linha");
  // The bar is erased before the line and drawn again after it; otherwise the line would be
  // written over it, as both streams share one screen.
  EXPECT_EQ(io.err.str(), "\r" + kHalf + kErase + "\r" + kHalf);
  EXPECT_EQ(io.out.str(), "linha\n");
  console.MarkComplete(operations::Operation::Verificar);
  // At the end the bar is erased and not drawn again, so the closing message has the line to
  // itself.
  EXPECT_EQ(io.err.str(), "\r" + kHalf + kErase + "\r" + kHalf + kErase + "VERIFICAR: concluído.\n");
  EXPECT_TRUE(console.Completed(operations::Operation::Verificar));
  EXPECT_FALSE(console.Completed(operations::Operation::Backup));
}

TEST(ProgressLine, textFollowsTheShareOfTheMaximum) {
  struct Case {
    operations::ProgressBarState state;
    std::string text;
  };
  // A position past the maximum is held at 100%, and 1 of 1000 draws an empty bar at 0% where
  // position 0 draws none. With 2^61 of 2^62, multiplying the position by 100 first would overflow
  // 64 bits.
  const Case cases[] = {
      {{100, 0}, ""},
      {{0, 0}, ""},
      {{200, 100}, kHalf},
      {{3, 1}, "[##########....................]  33%"},
      {{100, 100}, "[##############################] 100%"},
      {{100, 250}, "[##############################] 100%"},
      {{1000, 1}, "[..............................]   0%"},
      {{std::int64_t{1} << 62, std::int64_t{1} << 61}, kHalf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine::Text(c.state), c.text) << c.state.maximum << "/" << c.state.position;
  }
}

// A download whose server announced no size: what has arrived and, once known, the rate.
TEST(ProgressLine, withoutASizeTheBytesReceivedAndTheRate) {
  // A maximum of 0 or less means that the size is unknown. Units step by 1024 and take one decimal
  // with a comma: 1536 / 1024 gives "1,5 KB", and 12897484 / 1048576 gives "12,3 MB". Below 1024
  // the bytes are shown whole, and without a rate its part is left out.
  const struct {
    operations::ProgressBarState state;
    std::optional<double> rate;
    const char* text;
  } cases[] = {
      {{0, 5}, std::nullopt, "5 bytes recebidos"},
      {{-1, 1023}, std::nullopt, "1023 bytes recebidos"},
      {{0, 1536}, 1536.0, "1,5 KB recebidos · 1,5 KB/s"},
      {{0, 12897484}, 300.0, "12,3 MB recebidos · 300 bytes/s"},
      {{0, std::int64_t{3} << 30}, 2.5 * 1024 * 1024, "3,0 GB recebidos · 2,5 MB/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressLine::Text(c.state, c.rate), c.text) << c.state.position;
}

struct AskCase {
  const char* input;
  bool answerYes;  // --sim
  bool expected;
  const char* shown;  // what follows the question on standard error
};

void PrintTo(const AskCase& c, std::ostream* os) {
  *os << '"' << c.input << '"' << (c.answerYes ? " --sim" : "");
}

class TerminalQuestion : public testing::TestWithParam<AskCase> {};

// Checks the answer together with everything written, so an added prompt or a second question
// would fail too.
TEST_P(TerminalQuestion, onlySOrSimMeanYes) {
  const AskCase& c = GetParam();
  Streams io(c.input);
  TerminalConsole console(io.On(false), c.answerYes);
  EXPECT_EQ(console.Ask("Continuar\ncom o BACKUP?"), c.expected);
  EXPECT_EQ(io.err.str(), std::string("Continuar\ncom o BACKUP? (s/N) ") + c.shown);
  EXPECT_EQ(io.out.str(), "") << "questions stay off the log";
  if (c.answerYes) {
    // Also holds for the empty input: an attempt to read it would fail the stream, and tellg would
    // then give -1.
    EXPECT_EQ(io.in.tellg(), 0) << "--sim reads nothing";
  }
}

// Blanks, the carriage return and upper case are ignored, but the whole word counts, so "sims" is
// a no. In "x\ns\n" the first line decides and the question is not repeated. The end of the input
// is also a no, with a note in place of the missing answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, TerminalQuestion,
    testing::Values(AskCase{"s\n", false, true, ""}, AskCase{"S\n", false, true, ""},
                    AskCase{"sim\n", false, true, ""}, AskCase{" SIM \r\n", false, true, ""},
                    AskCase{"n\n", false, false, ""}, AskCase{"\n", false, false, ""},
                    AskCase{"sims\n", false, false, ""}, AskCase{"yes\n", false, false, ""},
                    AskCase{"x\ns\n", false, false, ""}, AskCase{"", false, false, "n (fim da entrada)\n"},
                    AskCase{"n\n", true, true, "s (--sim)\n"}, AskCase{"", true, true, "s (--sim)\n"}));

TEST(TerminalConsole, aQuestionIsAskedOnAClearedLineAndTheBarComesBack) {
  Streams io("s\n");
  TerminalConsole console(io.On(true), false);
  // No maximum was set, so the half bar expected below also fixes the starting maximum at 100.
  console.SetProgressPosition(50);
  ASSERT_TRUE(console.Ask("Seguir?"));
  // The question has no line break of its own, and the bar returns only after the answer has been
  // read.
  EXPECT_EQ(io.err.str(), "\r" + kHalf + kErase + "Seguir? (s/N) \r" + kHalf);
}
