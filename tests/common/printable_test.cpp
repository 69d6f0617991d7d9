// Text from outside shown on a terminal: control characters escaped, ordinary text as it is.
#include <gtest/gtest.h>

#include <string>

#include "common/printable.h"

namespace {

TEST(Printable, ControlCharactersEscapedTextKept) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"", ""},
      {"--bogus x=1 'q'", "--bogus x=1 'q'"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},  // clears the screen, sets the title
      {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"back\\x1b", "back\\\\x1b"},  // a typed backslash stays distinguishable from an escape
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"},  // UTF-8 text
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},                 // C1 CSI as UTF-8
      {"\xc2\xa0", "\xc2\xa0"},                          // U+00A0, the first after C1
      {"\x9b" "2J", "\\x9b2J"},                          // a lone C1 byte, not UTF-8
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc0\x9b", "\\xc0\\x9b"},                        // overlong
      {"\xe0\x80\x9b", "\\xe0\\x80\\x9b"},               // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},               // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},      // past U+10FFFF
      {"cut \xe2\x82", "cut \\xe2\\x82"},                // a sequence cut short at the end
      {"\xe2\x1b[m", "\\xe2\\x1b[m"},                    // cut short by an escape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, common::printable(c.text));
  }
}

}  // namespace
