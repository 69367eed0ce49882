/*
 * Keeps a set of pages as subviews and shows one of them by hiding the rest. The base class owns
 * the views, while pages_ pairs each label with a plain pointer in the order of adding, and that
 * order is the index used throughout. ContentRect turns the frame and the type into the page area,
 * and every page is framed to it when added and again when the type changes.
 */
#include "ui/tab_view.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

namespace {

// Height of the row of tabs above the page area.
constexpr double kTabRowHeight = 24;
constexpr double kBorderInset = 7;
constexpr int kTabWidth = 80;

}  // namespace

TabView::TabView(Rect frame) : View(frame) {}

void TabView::SetTabViewType(TabViewType type) {
  // Stored before the loop, because ContentRect reads type_ to work out the new frames.
  type_ = type;
  for (const Page& page : pages_) page.view->SetFrame(ContentRect());
}

Rect TabView::ContentRect() const {
  const Size size = Frame().size;
  if (type_ == TabViewType::kNoTabsNoBorder) return MakeRect(0, 0, size.width, size.height);
  // The origin is the lower left corner, so the tab row comes off the top: a 200 by 150 frame
  // gives 186 by 119 at (7, 7).
  return MakeRect(kBorderInset, kBorderInset, std::max(size.width - 2 * kBorderInset, 0.0),
                  std::max(size.height - kTabRowHeight - kBorderInset, 0.0));
}

View* TabView::AddTabViewItem(std::string label, std::unique_ptr<View> view) {
  if (!view) return nullptr;
  view->SetFrame(ContentRect());
  View* added = AddSubview(std::move(view));
  // Listed before it is selected, since SelectTabViewItemAtIndex ignores an index beyond pages_.
  pages_.push_back(Page{std::move(label), added});
  if (selected_ < 0) {
    SelectTabViewItemAtIndex(0);
  } else {
    added->SetHidden(true);
  }
  return added;
}

View* TabView::ViewAt(int index) const {
  if (index < 0 || index >= NumberOfTabViewItems()) return nullptr;
  return pages_[index].view;
}

std::string TabView::LabelAt(int index) const {
  if (index < 0 || index >= NumberOfTabViewItems()) return {};
  return pages_[index].label;
}

void TabView::SelectTabViewItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfTabViewItems()) return;
  selected_ = index;
  for (int i = 0; i < NumberOfTabViewItems(); ++i) pages_[i].view->SetHidden(i != index);
}

void TabView::DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h) const {
  if (type_ == TabViewType::kNoTabsNoBorder) return;
  const Color border{170, 170, 170, 255};
  const Color page{228, 228, 228, 255};
  const int row = static_cast<int>(kTabRowHeight);
  const int inset = static_cast<int>(kBorderInset);
  // The page area's border, below the row of tabs.
  canvas.FillRect(x + inset - 1, y + row / 2, w - 2 * inset + 2, h - row / 2 - inset + 1, border);
  // One pixel inside the border on each side, so its lower edge meets that of ContentRect.
  canvas.FillRect(x + inset, y + row / 2 + 1, w - 2 * inset, h - row / 2 - inset - 1, page);
  // The tabs, centred on the border's top edge; the selected one darker.
  const int count = NumberOfTabViewItems();
  int left = x + (w - count * kTabWidth) / 2;
  for (int i = 0; i < count; ++i, left += kTabWidth) {
    const Color fill = i == selected_ ? Color{120, 150, 210, 255} : Color{250, 250, 250, 255};
    canvas.FillRect(left, y + 2, kTabWidth - 1, row - 4, border);
    canvas.FillRect(left + 1, y + 3, kTabWidth - 3, row - 6, fill);
  }
}

}  // namespace ui
