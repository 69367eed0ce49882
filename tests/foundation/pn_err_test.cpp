/*
 * Checks the table of result codes and the lookup that turns a code into its text, including codes
 * the table does not know.
 */
#include "foundation/pn_err.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(PnErr, EveryCodeHasOneText) {
  std::set<PnErr> seen;
  for (const auto& e : kPnErrTexts) {
    // insert reports false in second when the code was already seen, so a repeated code is named
    // in the failure.
    EXPECT_TRUE(seen.insert(e.code).second) << "duplicate code " << e.code;
    EXPECT_STRNE(e.text, "") << e.code;
  }
}

TEST(PnErr, TextsOfKnownAndUnknownCodes) {
  struct Case {
    PnErr code;
    const char* text;
  };
  const Case cases[] = {
      {kPnErrSuccess, "Success"},
      {kPnErrUndefinedHandle, "Undefinged Handle Error."},
      {kPnErrOpenVideoFile, "Could not open Video File."},
      {kPnErrRecordInhibit, "Tape Error. Tape is in record inhibit mode."},
      {kPnErrUnsupportedRequest, "Unsupported Request."},
      {4, "Unknown Failure."},
      {100009, "Unknown Failure."},
      {kPnErrFailure, "Unknown Failure."},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(PnErrText(c.code)), c.text) << c.code;
}
