#pragma once
// The events the programs' windows answer on their grids, without an event filter of their own:
// a key pressed in the grid, a double click on a row, a widget resized. The handler runs before
// the grid's own handling, which still follows (arrow keys keep moving the current row).

#include <functional>

class QAbstractItemView;
class QWidget;

namespace platform::table {

// `handler(key)` for every key pressed while the grid has the focus (Qt::Key codes).
void onKeyDown(QAbstractItemView& view, std::function<void(int key)> handler);

// `handler()` for a double click on a cell of the grid (not on its titles or empty area).
void onDoubleClick(QAbstractItemView& view, std::function<void()> handler);

// `handler()` after every change of the widget's size.
void onResize(QWidget& widget, std::function<void()> handler);

} // namespace platform::table
