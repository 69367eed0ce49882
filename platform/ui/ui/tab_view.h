// A tab view: pages of which one at a time is shown. Each page is a view
// that the tab view owns as a subview; the pages not selected are hidden,
// so nothing on them can be reached.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"
#include "ui/ui_api.h"

namespace ui {

enum class TabViewType {
  kTopTabsBezelBorder,  // a row of tabs above a bordered page area
  kNoTabsNoBorder,      // pages only; the program turns them
};

class UI_API TabView : public View {
 public:
  explicit TabView(Rect frame = {});

  TabViewType GetTabViewType() const { return type_; }
  void SetTabViewType(TabViewType type);
  // Where the pages lie, in the tab view's own coordinates.
  Rect ContentRect() const;

  // Adds a page with a label that shows `view` (taken over and framed to
  // the content area) and answers the view. The first page added becomes
  // the selected one.
  View* AddTabViewItem(std::string label, std::unique_ptr<View> view);
  template <typename T>
  T* AddTabViewItem(std::string label, std::unique_ptr<T> view) {
    return static_cast<T*>(
        AddTabViewItem(std::move(label), std::unique_ptr<View>(std::move(view))));
  }
  int NumberOfTabViewItems() const { return static_cast<int>(pages_.size()); }
  // Null or empty for an index out of range.
  View* ViewAt(int index) const;
  std::string LabelAt(int index) const;

  // Shows the page and hides the others; an index out of range is ignored.
  void SelectTabViewItemAtIndex(int index);
  // -1 while there is no page.
  int IndexOfSelectedTabViewItem() const { return selected_; }

  void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const override;

 private:
  struct Page {
    std::string label;
    View* view;
  };
  TabViewType type_ = TabViewType::kTopTabsBezelBorder;
  std::vector<Page> pages_;
  int selected_ = -1;
};

}  // namespace ui
