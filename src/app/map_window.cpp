#include "app/map_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "app/map_canvas.h"
#include "app/map_window_factory.h"
#include "app/pictures.h"
#include "controls/window_activation.h"
#include "document/map_document.h"

namespace navareo {

std::unique_ptr<QWidget> make_map_window(map_document& document, std::function<void()> show_main_window) {
  return std::make_unique<map_window>(document, std::move(show_main_window));
}

map_window::map_window(map_document& document, std::function<void()> show_main_window)
    : QWidget(nullptr, Qt::Window), document_(document), show_main_window_(std::move(show_main_window)) {
  setObjectName(QStringLiteral("map_window"));
  setWindowTitle(QStringLiteral("Navareo \u2014 map"));
  setWindowIcon(program_icon());
  resize(900, 700);

  canvas_ = new map_canvas(document, this);
  canvas_->on_view_changed = [this] { update_status(); };
  canvas_->on_hover = [this](std::optional<block_point> block) { show_hover(block); };
  canvas_->setObjectName(QStringLiteral("map_canvas"));

  auto* side = new QWidget(this);
  auto* side_layout = new QVBoxLayout(side);
  side_layout->setContentsMargins(4, 4, 4, 4);
  auto* title = new QLabel(QStringLiteral("Areas under the pointer"), side);
  hover_list_ = new QListWidget(side);
  hover_list_->setObjectName(QStringLiteral("hover_list"));
  hover_list_->setFocusPolicy(Qt::NoFocus);
  hover_list_->setSelectionMode(QAbstractItemView::NoSelection);
  auto* hint = new QLabel(QStringLiteral("first area has priority\nAlt+click: next area\nC: coverage"), side);
  hint->setEnabled(false);
  side_layout->addWidget(title);
  side_layout->addWidget(hover_list_, 1);
  side_layout->addWidget(hint);
  // Rows are as wide as the list and elide what does not fit (the tooltip
  // has it whole); the splitter lets the list be widened.
  hover_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  hover_list_->setTextElideMode(Qt::ElideRight);
  side->setMinimumWidth(120);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(true);
  block_label_ = new QLabel(status);
  zoom_label_ = new QLabel(status);
  coverage_label_ = new QLabel(status);
  status->addWidget(block_label_, 1);
  status->addWidget(zoom_label_);
  status->addPermanentWidget(coverage_label_);

  auto* middle = new QSplitter(Qt::Horizontal, this);
  middle->setObjectName(QStringLiteral("map_splitter"));
  middle->setChildrenCollapsible(false);
  middle->addWidget(canvas_);
  middle->addWidget(side);
  middle->setStretchFactor(0, 1);
  middle->setStretchFactor(1, 0);
  middle->setSizes({width() - 220, 220});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(middle, 1);
  outer->addWidget(status);

  auto key = [this](const QKeySequence& seq, auto fn) {
    auto* s = new QShortcut(seq, this);
    connect(s, &QShortcut::activated, this, fn);
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_Plus),
      [this] { canvas_->set_zoom(zoom_step(canvas_->view().zoom, 1)); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Equal),
      [this] { canvas_->set_zoom(zoom_step(canvas_->view().zoom, 1)); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Minus),
      [this] { canvas_->set_zoom(zoom_step(canvas_->view().zoom, -1)); });
  key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { canvas_->fit(); });
  key(QKeySequence(Qt::Key_C), [this] { canvas_->set_coverage_shown(!canvas_->coverage_shown()); });
  // The document's history, whatever had the focus in the main window: this
  // window has no text of its own to undo.
  key(QKeySequence(Qt::CTRL | Qt::Key_Z),
      [this] { document_.reporter().run_guarded([&] { document_.undo(); }); });
  for (const QKeySequence& chord :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
    key(chord, [this] { document_.reporter().run_guarded([&] { document_.redo(); }); });
  key(QKeySequence(Qt::CTRL | Qt::Key_M), [this] {
    if (show_main_window_) show_main_window_();
  });

  subscription_ = document_.subscribe([this](const table_change& c) { document_changed(c); });

  canvas_->setFocus();
  show_hover(std::nullopt);
  update_status();
}

void map_window::document_changed(const table_change& c) {
  using k = table_change::kind;
  switch (c.what) {
    case k::field_changed:
    case k::saved:
    case k::unsaved_changed:
    case k::row_changing:
    case k::inserting:
    case k::removing:
    case k::redraw_suspended:
      return;  // nothing shown here changed, or not yet
    default:
      break;
  }
  canvas_->invalidate();
  // A command may announce many changes; the status line and the areas under
  // the pointer follow once it is done.
  if (status_pending_) return;
  status_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        status_pending_ = false;
        update_status();
        show_hover(canvas_->hover_block());
      },
      Qt::QueuedConnection);
}

void map_window::update_status() {
  zoom_label_->setText(QStringLiteral("zoom %1\u00d7").arg(canvas_->view().zoom));
  if (document_.state().loading) return;
  const std::int64_t uncovered = canvas_->uncovered_blocks();
  const double covered =
      100.0 * static_cast<double>(grid_size * grid_size - uncovered) / (grid_size * grid_size);
  coverage_label_->setText(
      QStringLiteral("coverage %1 % (%2 blocks in no area)").arg(covered, 0, 'f', 1).arg(uncovered));
}

void map_window::show_hover(std::optional<block_point> block) {
  hover_list_->clear();
  if (!block) {
    block_label_->setText(QStringLiteral("block -"));
    return;
  }
  block_label_->setText(QStringLiteral("block %1, %2").arg(block->x).arg(block->y));
  if (document_.state().loading) return;
  const auto under = canvas_->rows_under(*block);
  bool first = true;
  for (int row : under) {
    const area_row* r = document_.table().row(row);
    if (!r) continue;
    QString text = row_label(row) + QStringLiteral("  ") + area_name(*r);
    if (first) text += QStringLiteral("  \u2014 has priority");
    if (canvas_->hidden(row)) text += QStringLiteral("  (hidden)");
    auto* item = new QListWidgetItem(text, hover_list_);
    item->setToolTip(text);
    if (first) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
    }
    // No wider than the list, so that a long row is elided.
    item->setSizeHint(QSize(1, hover_list_->sizeHintForRow(hover_list_->count() - 1)));
    first = false;
  }
}

}  // namespace navareo
