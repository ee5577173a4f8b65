#pragma once
// List boxes whose click chooses something (an image, a contour, a polygon) take a row reached with the
// keys as a click on it, so moving through the list with the arrows shows what a click would show.

#include <functional>

class QListView;
class QListWidget;
class QWidget;

// A list box that takes a row chosen with the keys (arrows, Home, End, pages, type-ahead) as a click on
// it: choice gets the new current row; the caller connects the mouse click to the same choice. Space
// selecting or deselecting the current row of a multi-selection list counts as a choice of that row; a
// key that changes neither the row nor the selection (Space ticking a check box) calls nothing.
QListWidget* NewKeyChoiceList(const std::function<void(int row)>& choice, QWidget* parent = nullptr);
// The same for a list view on a model of its own (a check list of points or images).
QListView* NewKeyChoiceView(const std::function<void(int row)>& choice, QWidget* parent = nullptr);
