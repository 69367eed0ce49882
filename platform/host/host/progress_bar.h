// A progress bar on the terminal, drawn only when standard output is one;
// the commands of qor-host show it while a plug-in works.
#pragma once

namespace host {

class ProgressBar {
 public:
  ProgressBar();
  // progress from 0 to 1; redrawn when the whole percent changes.
  void Update(float progress);
  // Clears the bar from its line.
  void Finish();

 private:
  bool enabled_;
  bool shown_ = false;
  int last_ = -1;
};

}  // namespace host
