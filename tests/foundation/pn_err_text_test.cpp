// The user's text of a result code through the capture plug-in's call, and
// the board-number text, against texts copied here independently.
#include "foundation/pn_err_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PnGetErrorString, WritesTheTextOfEachCodeAndAlwaysAnswersOne) {
  const struct {
    PnErr code;
    const char* text;
  } cases[] = {
      {0, "Success"},
      {3, "Unknown Error: "},  // the trailing space is the system's own
      {10001, "Undefinged Handle Error."},
      {100002, "Could not create Video File. Please change clip name."},
      {100010, "Only supported on Adobe Windows products."},
      {200001, "Could not initialize carousel. Please re-start Tavi Driver."},
      {200012, "Duration is 0"},
      {200014, "Error - only an even number of frames can be printed in this mode."},
      {200019, "Tape Error. Tape is in record inhibit mode."},
      {-1, "Unsupported Request."},
      {4, "Unknown Failure."},
      {100009, "Unknown Failure."},
      {200009, "Unknown Failure."},
      {-2, "Unknown Failure."},
  };
  for (const auto& c : cases) {
    char text[kPnErrorStringSize];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(PnGetErrorString(c.code, text), 1) << c.code;
    EXPECT_STREQ(text, c.text) << c.code;
  }
}

TEST(PnGetErrorString, StaysWithinTheCallersRoom) {
  char text[8];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(PnGetErrorString(100005, text, 6), 1);
  EXPECT_STREQ(text, "Could");
  EXPECT_EQ(text[6], 'x');  // nothing past the room given
  EXPECT_EQ(PnGetErrorString(0, nullptr, 10), 1);
  // Every text of the table fits the documented room.
  for (const auto& e : kPnErrTexts) EXPECT_LT(std::strlen(e.text), kPnErrorStringSize) << e.code;
}

TEST(Itoaq, WritesDecimalDigitsWhateverTheRadix) {
  const struct {
    int value;
    int radix;
    const char* text;
  } cases[] = {
      {0, 10, "0"}, {1, 16, "1"}, {7, 2, "7"}, {42, 10, "42"}, {268435455, 16, "268435455"}};
  for (const auto& c : cases) {
    char text[16];
    EXPECT_EQ(itoaq(c.value, text, c.radix), text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}
