// The map window's "Problems" list: a dock with one line per finding of the
// checks that navareo-cli check runs (the same texts, error or warning marked
// by an icon as well as by the word), for the document's rows as they are.
// Choosing a finding (click, or Enter) selects its rows and asks the document
// to show them on the map; the uncovered-blocks finding, which has no rows,
// asks for the first block in no area, with the blocks in no area shown.
//
// The findings follow every edit, undo and open, once the command that
// changed the rows is done. On a map of more rows than rows_followed_at_once
// a pass over them all costs more than a frame, so there the list follows an
// edit once the edits pause for settle_ms: a held arrow key or a run of undos
// keeps both windows following every key, and the list catches up after.
// An unchanged list keeps its current line. While
// the dock is closed, or its window hidden, nothing is worked out: the list
// catches up when it is shown again.
#pragma once

#include <QDockWidget>
#include <QString>
#include <functional>
#include <vector>

#include "document/document_change.h"
#include "document/map_problems.h"

class QListView;
class QTimer;

namespace navareo {

class map_document;
class problems_model;

class problems_view : public QDockWidget {
 public:
  static constexpr int rows_followed_at_once = 20000;
  static constexpr int settle_ms = 250;

  // document must outlive the view.
  problems_view(map_document& document, QWidget* parent);
  ~problems_view() override;

  QListView* list() const { return list_; }
  const map_problems& problems() const { return problems_; }
  // The counts as the status line shows them ("2 errors, 3 warnings", "no
  // problems"); empty while the dock is hidden.
  QString counts_text() const;
  // Called whenever counts_text may have changed.
  std::function<void()> on_counts_changed;

  // Brings the list up to date with the rows now (when it is shown).
  void refresh();
  // An edit on a large map waits for the edits to pause.
  bool waiting_for_pause() const;
  // What choosing the finding at list row `index` does.
  void choose(int index);

 private:
  void document_changed(const document_change& change);
  void shown_changed(bool shown);
  // The dock is open and its window shown.
  bool showing() const;

  map_document& document_;
  map_problems problems_;
  problems_model* model_ = nullptr;
  QListView* list_ = nullptr;
  subscription subscription_;
  bool shown_ = false;
  bool refresh_pending_ = false;
  QTimer* settle_ = nullptr;  // the pause after edits on a large map
};

}  // namespace navareo
