// CUtilTime: a time in ticks with its rate (ticks per second), shared
// between threads and therefore locked. Each operation is atomic with
// respect to the others on the same object; an operation that reads another
// object reads it under that object's lock first and only then takes its
// own, so two objects working on each other from two threads never wait on
// each other.
#pragma once

#include "foundation/util_lock.h"
#include "foundation/util_string.h"

class CUtilTime {
 public:
  CUtilTime() = default;
  CUtilTime(long long ticks, long long rate);
  CUtilTime(const CUtilTime& other);
  CUtilTime& operator=(const CUtilTime& other);
  virtual ~CUtilTime() = default;

  virtual void SetTime(long long ticks);
  virtual void SetTime(long long ticks, long long rate);
  virtual void SetTime(const CUtilTime& other);
  virtual void SetTime(const CUtilTime* other);  // nothing for null
  // So that SetTime(0) means zero ticks, not a null time.
  void SetTime(int ticks) { SetTime(static_cast<long long>(ticks)); }
  virtual long long QueryTime() const;
  // ticks / rate in seconds; 0 when the rate is 0.
  virtual double QueryTimeDouble() const;
  // "hh:mm:ss:ff" (two digits at least; hours do not wrap at 24) of the
  // time at fps frames per second; a time with rate 0 or before zero reads
  // as zero.
  virtual void QueryString(CUtilString& out, double fps) const;
  // The two times in seconds differ by less than 0.0001.
  virtual bool IsClose(const CUtilTime& other) const;
  // Adds the other's ticks when the rates agree, else its seconds at this
  // rate.
  virtual void Add(const CUtilTime& other);
  virtual void Add(long long ticks);
  virtual void SetRate(long long rate);
  // ticks = n x rate: a frame time when the rate holds one frame's ticks.
  virtual void SetTimeInFrames(unsigned int frames);

  // The low and high 32 bits of value, to whichever pointer is not null.
  static void SplitTime(long long value, unsigned int* low, unsigned int* high);

 private:
  void Read(long long& ticks, long long& rate) const;
  static double Seconds(long long ticks, long long rate);

  mutable CUtilCritSec lock_;
  long long ticks_ = 0;
  long long rate_ = 0;
};
