/*
 * Checks the order of closing and deleting through a log string that the probes append to.
 * CloseAndDelete is called directly first, then CUtilClosed does the same work at the end of a
 * scope. The log is declared before the probes and outlives them, so it can still be read after
 * the deletion.
 */
#include "foundation/util_close.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Notes what happens to it, in order.
class Probe {
 public:
  explicit Probe(std::string& log) : log_(log) {}
  virtual ~Probe() { log_ += "deleted;"; }
  virtual void Close() { log_ += "closed;"; }

 private:
  std::string& log_;
};

// A kind with its own Close: the override is the one called.
class DerivedProbe : public Probe {
 public:
  explicit DerivedProbe(std::string& log) : Probe(log), log_(log) {}
  void Close() override { log_ += "derived closed;"; }

 private:
  std::string& log_;
};

// A kind without a Close is only deleted.
struct Plain {
  explicit Plain(std::string& log) : log_(log) {}
  ~Plain() { log_ += "deleted;"; }
  std::string& log_;
};

}  // namespace

TEST(UtilClose, ClosesBeforeDeletingAndClearsThePointer) {
  std::string log;
  Probe* probe = new Probe(log);
  CloseAndDelete(probe);
  EXPECT_EQ(log, "closed;deleted;");
  EXPECT_EQ(probe, nullptr);
  CloseAndDelete(probe);  // nothing for null
  EXPECT_EQ(log, "closed;deleted;");

  log.clear();
  // Held as a Probe pointer, so virtual dispatch has to find the override. The base destructor
  // still adds the single "deleted;".
  Probe* derived = new DerivedProbe(log);
  CloseAndDelete(derived);
  EXPECT_EQ(log, "derived closed;deleted;");

  log.clear();
  Plain* plain = new Plain(log);
  CloseAndDelete(plain);
  EXPECT_EQ(log, "deleted;");
  EXPECT_EQ(plain, nullptr);
}

TEST(UtilClose, HeldByScopeItIsClosedAndDeletedWhenTheScopeEnds) {
  std::string log;
  {
    CUtilClosed<Probe> held(new Probe(log));
    EXPECT_EQ(log, "");
  }
  EXPECT_EQ(log, "closed;deleted;");
  log.clear();
  CUtilClosed<Probe> kept(new Probe(log));
  Probe* released = kept.release();
  // After release the holder owns nothing, so this reset must leave the log empty.
  kept.reset();
  EXPECT_EQ(log, "") << "a released object is the caller's";
  CloseAndDelete(released);
  EXPECT_EQ(log, "closed;deleted;");
}
