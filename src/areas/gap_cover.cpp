#include "areas/gap_cover.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace navareo {
namespace {

// A cut along a grid line between two points: horizontal when y1 == y2
// (x1 < x2), vertical when x1 == x2 (y1 < y2).
struct chord {
  int x1, y1, x2, y2;
};

// The grid's points and edges around a block set. Point (px, py) is the
// corner shared by blocks (px - 1, py - 1), (px, py - 1), (px - 1, py) and
// (px, py); a horizontal edge (x, y) runs on grid line y from point x to
// x + 1, a vertical edge (x, y) on grid line x from point y to y + 1.
class grid_points {
 public:
  explicit grid_points(const block_set& b) : b_(b), w_(b.width), h_(b.height) {}

  int width() const { return w_; }
  int height() const { return h_; }
  std::size_t point_index(int px, int py) const {
    return static_cast<std::size_t>(py) * static_cast<std::size_t>(w_ + 1) + static_cast<std::size_t>(px);
  }
  std::size_t points() const { return point_index(0, h_ + 1); }
  std::size_t h_edge(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x);
  }
  std::size_t h_edges() const { return h_edge(0, h_ + 1); }
  std::size_t v_edge(int x, int y) const { return point_index(x, y); }
  std::size_t v_edges() const { return point_index(0, h_); }

  // Which of the four blocks around a point are in the set: 1 up-left,
  // 2 up-right, 4 down-left, 8 down-right.
  unsigned around(int px, int py) const {
    return (b_.has(px - 1, py - 1) ? 1u : 0u) | (b_.has(px, py - 1) ? 2u : 0u) |
           (b_.has(px - 1, py) ? 4u : 0u) | (b_.has(px, py) ? 8u : 0u);
  }
  static bool reflex(unsigned m) { return std::popcount(m) == 3; }
  static bool pinch(unsigned m) { return m == 9u || m == 6u; }
  // From a reflex corner, the way into the set along its grid lines.
  static int h_way(unsigned m) { return (m & 1u) && (m & 4u) ? -1 : 1; }  // the left blocks are both in
  static int v_way(unsigned m) { return (m & 1u) && (m & 2u) ? -1 : 1; }  // the upper blocks are both in

  // The edge has blocks of the set on both sides.
  bool h_inside(int x, int y) const { return b_.has(x, y - 1) && b_.has(x, y); }
  bool v_inside(int x, int y) const { return b_.has(x - 1, y) && b_.has(x, y); }

 private:
  const block_set& b_;
  int w_, h_;
};

// Counts of the corner kinds over all points.
struct corner_counts {
  std::size_t convex = 0, reflex = 0, pinches = 0;
};

corner_counts count_corners(const grid_points& g) {
  corner_counts c;
  for (int py = 0; py <= g.height(); ++py)
    for (int px = 0; px <= g.width(); ++px) {
      const unsigned m = g.around(px, py);
      if (std::popcount(m) == 1) ++c.convex;
      if (grid_points::reflex(m)) ++c.reflex;
      if (grid_points::pinch(m)) ++c.pinches;
    }
  return c;
}

// The chords between reflex corners, and the most of them that can be cut
// together.
struct chord_choice {
  std::vector<chord> horizontal, vertical;
  std::vector<bool> h_cut, v_cut;  // per chord: in the chosen set
  std::size_t chosen = 0;
};

// Hopcroft-Karp on the bipartite graph given by adjacency lists of the left
// vertices (CSR: first[u] .. first[u + 1] in to). Fills the matches; the
// search is iterative, so a long augmenting path needs no deep stack.
void maximum_matching(const std::vector<std::size_t>& first, const std::vector<int>& to, int right_count,
                      std::vector<int>& match_left, std::vector<int>& match_right) {
  const int left_count = static_cast<int>(first.size()) - 1;
  constexpr int unreached = std::numeric_limits<int>::max();
  match_left.assign(static_cast<std::size_t>(left_count), -1);
  match_right.assign(static_cast<std::size_t>(right_count), -1);
  std::vector<int> dist(static_cast<std::size_t>(left_count));
  std::vector<int> queue;
  std::vector<std::size_t> next(static_cast<std::size_t>(left_count));
  std::vector<int> stack;
  const auto at = [](auto& v, int i) -> auto& { return v[static_cast<std::size_t>(i)]; };
  for (;;) {
    // Layers from the unmatched left vertices.
    queue.clear();
    for (int u = 0; u < left_count; ++u) {
      at(dist, u) = at(match_left, u) < 0 ? 0 : unreached;
      if (at(dist, u) == 0) queue.push_back(u);
    }
    bool found = false;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const int u = queue[q];
      for (std::size_t e = at(first, u); e < at(first, u + 1); ++e) {
        const int w = at(match_right, to[e]);
        if (w < 0) {
          found = true;
        } else if (at(dist, w) == unreached) {
          at(dist, w) = at(dist, u) + 1;
          queue.push_back(w);
        }
      }
    }
    if (!found) return;
    // Vertex-disjoint shortest augmenting paths along the layers.
    for (int u = 0; u < left_count; ++u) at(next, u) = at(first, u);
    for (int root = 0; root < left_count; ++root) {
      if (at(match_left, root) >= 0 || at(dist, root) != 0) continue;
      stack.assign(1, root);
      while (!stack.empty()) {
        const int u = stack.back();
        if (at(next, u) == at(first, u + 1)) {
          at(dist, u) = unreached;  // a dead end for the rest of this phase
          stack.pop_back();
          continue;
        }
        const int r = to[at(next, u)++];
        const int w = at(match_right, r);
        if (w < 0) {
          // Each left vertex on the stack takes the edge it last went along.
          for (const int l : stack) {
            const int lr = to[at(next, l) - 1];
            at(match_left, l) = lr;
            at(match_right, lr) = l;
          }
          break;
        }
        if (at(dist, w) == at(dist, u) + 1) stack.push_back(w);
      }
    }
  }
}

chord_choice choose_chords(const grid_points& g) {
  chord_choice c;
  // Each reflex corner has one way into the set along each grid line, and a
  // walk along it meets no other reflex corner before the border: a corner
  // the walk passed would have all four blocks in the set. So every corner
  // ends at most one chord of each direction, and the walks of one line do
  // not overlap.
  for (int py = 0; py <= g.height(); ++py)
    for (int px = 0; px <= g.width(); ++px) {
      const unsigned m = g.around(px, py);
      if (!grid_points::reflex(m)) continue;
      if (grid_points::h_way(m) > 0) {
        int x = px;
        while (x < g.width() && g.h_inside(x, py)) ++x;
        if (grid_points::reflex(g.around(x, py))) c.horizontal.push_back({px, py, x, py});
      }
      if (grid_points::v_way(m) > 0) {
        int y = py;
        while (y < g.height() && g.v_inside(px, y)) ++y;
        if (grid_points::reflex(g.around(px, y))) c.vertical.push_back({px, py, px, y});
      }
    }

  // The crossing graph: a horizontal chord and a vertical one that share a
  // point (a crossing or a common end). A point lies on one vertical chord
  // at most.
  std::vector<int> vertical_at(g.points(), -1);
  for (std::size_t k = 0; k < c.vertical.size(); ++k) {
    const chord& v = c.vertical[k];
    for (int y = v.y1; y <= v.y2; ++y) vertical_at[g.point_index(v.x1, y)] = static_cast<int>(k);
  }
  std::vector<std::size_t> first(c.horizontal.size() + 1, 0);
  std::vector<int> to;
  for (std::size_t k = 0; k < c.horizontal.size(); ++k) {
    const chord& h = c.horizontal[k];
    for (int x = h.x1; x <= h.x2; ++x)
      if (const int v = vertical_at[g.point_index(x, h.y1)]; v >= 0) to.push_back(v);
    first[k + 1] = to.size();
  }
  std::vector<int> match_h, match_v;
  maximum_matching(first, to, static_cast<int>(c.vertical.size()), match_h, match_v);

  // Kőnig: from the unmatched horizontal chords, alternate along unmatched
  // and matched edges; the reached horizontal chords and the vertical chords
  // not reached are independent, and as many as there can be.
  std::vector<bool> h_reached(c.horizontal.size(), false), v_reached(c.vertical.size(), false);
  std::vector<int> queue;
  for (std::size_t k = 0; k < c.horizontal.size(); ++k)
    if (match_h[k] < 0) {
      h_reached[k] = true;
      queue.push_back(static_cast<int>(k));
    }
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const auto u = static_cast<std::size_t>(queue[q]);
    for (std::size_t e = first[u]; e < first[u + 1]; ++e) {
      const auto v = static_cast<std::size_t>(to[e]);
      if (v_reached[v]) continue;
      v_reached[v] = true;
      const int w = match_v[v];
      if (w >= 0 && !h_reached[static_cast<std::size_t>(w)]) {
        h_reached[static_cast<std::size_t>(w)] = true;
        queue.push_back(w);
      }
    }
  }
  c.h_cut = h_reached;
  c.v_cut.resize(c.vertical.size());
  for (std::size_t k = 0; k < c.vertical.size(); ++k) c.v_cut[k] = !v_reached[k];
  c.chosen = static_cast<std::size_t>(std::count(c.h_cut.begin(), c.h_cut.end(), true) +
                                      std::count(c.v_cut.begin(), c.v_cut.end(), true));
  return c;
}

// Splits a rectangle with a side longer than an area can hold into halves.
void append_storable(std::vector<gap_rect>& out, const gap_rect& r) {
  if (r.width > longest_side) {
    const int half = r.width / 2;
    append_storable(out, {r.left, r.top, half, r.height});
    append_storable(out, {r.left + half, r.top, r.width - half, r.height});
  } else if (r.height > longest_side) {
    const int half = r.height / 2;
    append_storable(out, {r.left, r.top, r.width, half});
    append_storable(out, {r.left, r.top + half, r.width, r.height - half});
  } else {
    out.push_back(r);
  }
}

}  // namespace

std::size_t block_set::count() const {
  return static_cast<std::size_t>(
      std::count_if(cells.begin(), cells.end(), [](std::uint8_t c) { return c != 0; }));
}

std::vector<gap_rect> cover_blocks(const block_set& blocks) {
  const grid_points g(blocks);
  const chord_choice chords = choose_chords(g);
  std::vector<std::uint8_t> h_cut(g.h_edges(), 0), v_cut(g.v_edges(), 0);
  std::vector<std::uint8_t> resolved(g.points(), 0);
  for (std::size_t k = 0; k < chords.horizontal.size(); ++k) {
    if (!chords.h_cut[k]) continue;
    const chord& h = chords.horizontal[k];
    for (int x = h.x1; x < h.x2; ++x) h_cut[g.h_edge(x, h.y1)] = 1;
    resolved[g.point_index(h.x1, h.y1)] = resolved[g.point_index(h.x2, h.y2)] = 1;
  }
  for (std::size_t k = 0; k < chords.vertical.size(); ++k) {
    if (!chords.v_cut[k]) continue;
    const chord& v = chords.vertical[k];
    for (int y = v.y1; y < v.y2; ++y) v_cut[g.v_edge(v.x1, y)] = 1;
    resolved[g.point_index(v.x1, v.y1)] = resolved[g.point_index(v.x2, v.y2)] = 1;
  }

  // Every reflex corner that no chosen chord ends at gets a horizontal cut
  // into the set, up to the border or the first vertical cut it meets.
  for (int py = 0; py <= g.height(); ++py)
    for (int px = 0; px <= g.width(); ++px) {
      const unsigned m = g.around(px, py);
      if (!grid_points::reflex(m) || resolved[g.point_index(px, py)]) continue;
      const int way = grid_points::h_way(m);
      int x = px;
      for (;;) {
        const int edge_x = way > 0 ? x : x - 1;
        if (edge_x < 0 || edge_x >= g.width() || !g.h_inside(edge_x, py) || h_cut[g.h_edge(edge_x, py)])
          break;
        h_cut[g.h_edge(edge_x, py)] = 1;
        x += way;
        if ((py > 0 && v_cut[g.v_edge(x, py - 1)]) || (py < g.height() && v_cut[g.v_edge(x, py)])) break;
      }
    }

  // The pieces are rectangles now; each is found at its top-left block.
  std::vector<gap_rect> out;
  std::vector<std::uint8_t> taken(blocks.cells.size(), 0);
  const auto cell = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width()) + static_cast<std::size_t>(x);
  };
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x) {
      if (!blocks.has(x, y) || taken[cell(x, y)]) continue;
      int w = 1, h = 1;
      while (x + w < g.width() && blocks.has(x + w, y) && !v_cut[g.v_edge(x + w, y)]) ++w;
      while (y + h < g.height() && blocks.has(x, y + h) && !h_cut[g.h_edge(x, y + h)]) ++h;
      for (int yy = y; yy < y + h; ++yy)
        std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(cell(x, yy)), w, 1);
      append_storable(out, {x, y, w, h});
    }
  std::sort(out.begin(), out.end(), [](const gap_rect& a, const gap_rect& b) {
    return std::pair(a.top, a.left) < std::pair(b.top, b.left);
  });
  return out;
}

std::size_t fewest_rectangles(const block_set& blocks) {
  const grid_points g(blocks);
  const corner_counts c = count_corners(g);
  // Components - holes, joined through block sides: each convex corner turns
  // a quarter one way, each reflex corner a quarter back, and a pinch is two
  // convex corners.
  const auto euler = (static_cast<std::int64_t>(c.convex) - static_cast<std::int64_t>(c.reflex) +
                      2 * static_cast<std::int64_t>(c.pinches)) /
                     4;
  const std::size_t chosen = choose_chords(g).chosen;
  return static_cast<std::size_t>(static_cast<std::int64_t>(c.reflex) - static_cast<std::int64_t>(chosen) +
                                  euler);
}

std::size_t corner_bound(const block_set& blocks) {
  const corner_counts c = count_corners(grid_points(blocks));
  return (c.convex + 2 * c.pinches + 3) / 4;
}

block_set uncovered_blocks(const coverage& cover) {
  block_set out(grid_size, grid_size);
  for (std::size_t i = 0; i < out.cells.size() && i < cover.owner.size(); ++i)
    out.cells[i] = cover.owner[i] < 0;
  return out;
}

// ---- Gap areas ----

std::string added_gaps_text(std::size_t count) {
  return "Added " + std::to_string(count) + (count == 1 ? " gap area" : " gap areas");
}

std::optional<std::uint8_t> fxt_use::lowest_free() const {
  for (std::size_t k = 0; k < used_.size(); ++k)
    if (!used_[k]) return static_cast<std::uint8_t>(k);
  return std::nullopt;
}

std::string gap_plan::message() const {
  switch (result) {
    case outcome::nothing_to_cover:
      return nothing_to_cover_text;
    case outcome::no_free_fxt:
      return no_free_fxt_text;
    case outcome::add:
      break;
  }
  return added_gaps_text(rects.size());
}

gap_plan plan_gaps(const coverage& cover, const fxt_use& used) {
  gap_plan plan;
  if (cover.uncovered == 0) return plan;
  const std::optional<std::uint8_t> fxt = used.lowest_free();
  if (!fxt) {
    plan.result = gap_plan::outcome::no_free_fxt;
    return plan;
  }
  plan.result = gap_plan::outcome::add;
  plan.fxt = *fxt;
  plan.rects = cover_blocks(uncovered_blocks(cover));
  return plan;
}

}  // namespace navareo
