// Tables and side-by-side cells, cut into units for the pages.

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <numeric>

#include "report/layout.h"

namespace mw::report {
namespace {

constexpr double kPad = 3;     // left and right inside a cell
constexpr double kVPad = 1.5;  // above and below a row

struct CellLines {
  double x = 0;
  double width = 0;
  std::vector<Line> lines;
  double Height() const {
    double h = 0;
    for (const Line& l : lines) h += l.Height();
    return h;
  }
};

void DrawCells(QPainter& painter, const std::vector<CellLines>& cells, double top) {
  for (const CellLines& c : cells) {
    double y = top + kVPad;
    for (const Line& l : c.lines) {
      DrawLine(painter, l, c.x + kPad, y);
      y += l.Height();
    }
  }
}

double RowHeight(const std::vector<CellLines>& cells) {
  double h = 0;
  for (const CellLines& c : cells) h = std::max(h, c.Height());
  return h + 2 * kVPad;
}

void HLine(QPainter& painter, double x0, double x1, double y, double pen = 0.5) {
  painter.setPen(QPen(Qt::black, pen));
  painter.drawLine(QPointF(x0, y), QPointF(x1, y));
}

}  // namespace

void Layout::AddTable(const Table& t, const std::vector<int>& context) {
  const double body = geometry_.BodyWidth();
  const TextStyle style = Style(t.size > 0 ? t.size : doc_.size - 1);
  double rel = 0;
  for (const Column& c : t.columns) rel += std::max(c.width, 0.01);
  std::vector<double> xs, ws;
  double x = 0;
  for (const Column& c : t.columns) {
    xs.push_back(x);
    ws.push_back(body * std::max(c.width, 0.01) / rel);
    x += ws.back();
  }
  const size_t n = t.columns.size();
  auto lines = [&](const std::vector<Run>& runs, double width, Align align) {
    return BreakLines(runs, style, width - 2 * kPad, align);
  };

  const Unit* header = nullptr;
  const bool titled = std::any_of(t.columns.begin(), t.columns.end(), [](const Column& c) { return !c.title.isEmpty(); });
  if (t.header && titled) {
    std::vector<CellLines> cells;
    for (size_t i = 0; i < n; ++i) {
      Run title{t.columns[i].title, false, true};
      cells.push_back({xs[i], ws[i], lines({title}, ws[i], t.columns[i].align)});
    }
    Unit& u = NewUnit(context);
    u.height = RowHeight(cells) + 2;
    u.space_before = 4;
    u.keep_with_next = true;
    u.draw = [cells, body, h = u.height](QPainter& p, double top) {
      DrawCells(p, cells, top);
      HLine(p, 0, body, top + h - 1);
    };
    header = &u;
  }

  const Unit* group = nullptr;
  for (const TableRow& row : t.rows) {
    std::vector<CellLines> cells;
    if (row.kind == RowKind::Group || row.kind == RowKind::Empty) {
      const std::vector<Run> runs = row.cells.empty() ? std::vector<Run>{} : row.cells[0];
      cells.push_back({0, body, lines(runs, body, Align::Left)});
      Unit& u = NewUnit(context);
      u.height = RowHeight(cells);
      u.space_before = row.kind == RowKind::Group ? 4 : 0;
      u.keep_with_next = row.kind == RowKind::Group;
      u.table_header = header;
      u.group = row.kind == RowKind::Group ? nullptr : group;
      u.draw = [cells](QPainter& p, double top) { DrawCells(p, cells, top); };
      if (row.kind == RowKind::Group) {
        std::vector<Run> more = runs;
        more.push_back(Run{" (continued)", false, true});
        extra_.emplace_back();
        Unit& c = extra_.back();
        std::vector<CellLines> ccells{{0, body, lines(more, body, Align::Left)}};
        c.height = RowHeight(ccells);
        c.draw = [ccells](QPainter& p, double top) { DrawCells(p, ccells, top); };
        group = &c;
      }
      continue;
    }
    const bool total = row.kind == RowKind::Total || row.kind == RowKind::GrandTotal;
    // A total never starts a page alone: it stays with the row above it.
    if (total && !units_.empty() && units_.back().table_header == header && &units_.back() != header)
      units_.back().keep_with_next = true;
    // A total's label runs across the columns before the first summed one.
    size_t label_span = 1;
    if (total) {
      while (label_span < n && label_span < row.cells.size() && row.cells[label_span].empty()) ++label_span;
    }
    std::vector<std::pair<double, double>> sum_cells;
    for (size_t i = 0; i < n && i < row.cells.size(); ++i) {
      if (total && i > 0 && i < label_span) continue;
      double w = ws[i];
      if (total && i == 0) w = std::accumulate(ws.begin(), ws.begin() + static_cast<long>(label_span), 0.0);
      const double indent = i == 0 ? row.indent : 0;
      cells.push_back({xs[i] + indent, w - indent, lines(row.cells[i], w - indent, total && i == 0 ? Align::Left : t.columns[i].align)});
      if (total && i >= label_span && !row.cells[i].empty()) sum_cells.push_back({xs[i], xs[i] + ws[i]});
    }
    const double height = RowHeight(cells);
    if (!total && height > geometry_.BodyHeight() / 3) {
      // A row as tall as a good part of a page (a long memo) may break between its lines.
      size_t most = 0;
      for (const CellLines& c : cells) most = std::max(most, c.lines.size());
      for (size_t k = 0; k < most; ++k) {
        std::vector<CellLines> slice;
        for (const CellLines& c : cells)
          if (k < c.lines.size()) slice.push_back({c.x, c.width, {c.lines[k]}});
        Unit& u = NewUnit(context);
        u.height = RowHeight(slice) - (k + 1 < most ? 2 * kVPad : 0);
        u.table_header = header;
        u.group = group;
        u.draw = [slice](QPainter& p, double top) { DrawCells(p, slice, top - kVPad); };
      }
      continue;
    }
    Unit& u = NewUnit(context);
    u.height = height + (total ? 3 : 0);
    u.space_before = total ? 2 : 0;
    u.table_header = header;
    u.group = row.kind == RowKind::GrandTotal ? nullptr : group;
    const bool grand = row.kind == RowKind::GrandTotal;
    const bool ruled = t.ruled && !total;
    u.draw = [cells, sum_cells, total, grand, height, ruled, body](QPainter& p, double top) {
      DrawCells(p, cells, top);
      if (ruled) HLine(p, 0, body, top + height, 0.25);
      if (!total) return;
      for (const auto& [x0, x1] : sum_cells) {
        HLine(p, x0 + kPad, x1 - kPad, top);
        if (grand) {
          HLine(p, x0 + kPad, x1 - kPad, top + height);
          HLine(p, x0 + kPad, x1 - kPad, top + height + 1.5);
        }
      }
    };
    if (row.kind == RowKind::Total) group = nullptr;
  }
}

void Layout::AddRow(const Row& r, const std::vector<int>& context) {
  const double body = geometry_.BodyWidth();
  double rel = 0;
  for (const CellBlock& c : r.cells) rel += std::max(c.width, 0.01);
  struct Laid {
    double x, w;
    bool right, top, bottom;
    std::vector<std::pair<double, Line>> lines;  // top offset, line
    double height = 0;
  };
  std::vector<Laid> cells;
  double x = 0, height = 0;
  const double pad = 6;
  for (const CellBlock& c : r.cells) {
    Laid laid{x, body * std::max(c.width, 0.01) / rel, c.rule_right, c.rule_top, c.rule_bottom, {}, 0};
    double y = pad;
    for (const Para& p : c.paras) {
      y += p.space_before;
      for (Line& l : BreakLines(p.runs, Style(p.size, p.font), laid.w - 2 * pad - p.indent, p.align, p.first_indent)) {
        const double h = l.Height();
        laid.lines.push_back({y, std::move(l)});
        for (Piece& piece : laid.lines.back().second.pieces) piece.x += p.indent;
        y += h;
      }
      y += p.space_after;
    }
    laid.height = y + pad;
    height = std::max(height, laid.height);
    x += laid.w;
    cells.push_back(std::move(laid));
  }
  Unit& u = NewUnit(context);
  u.height = height;
  u.space_before = 4;
  u.draw = [cells, height](QPainter& p, double top) {
    for (const Laid& c : cells) {
      for (const auto& [y, line] : c.lines) DrawLine(p, line, c.x + 6, top + y);
      if (c.right) {
        p.setPen(QPen(Qt::black, 0.6));
        p.drawLine(QPointF(c.x + c.w, top), QPointF(c.x + c.w, top + height));
      }
      if (c.top) HLine(p, c.x, c.x + c.w, top, 0.6);
      if (c.bottom) HLine(p, c.x, c.x + c.w, top + height, 0.6);
    }
  };
}

}  // namespace mw::report
