#include "report/layout.h"

#include <QPainter>
#include <QPen>

namespace mw::report {
namespace {

QString PageText(QString text, int page, int pages) {
  return text.replace("{page}", QString::number(page)).replace("{pages}", QString::number(pages));
}

}  // namespace

Layout::Layout(Document doc, PageGeometry geometry, const std::function<void(int)>& on_page)
    : doc_(std::move(doc)), geometry_(geometry) {
  continued_.assign(doc_.headings.size(), nullptr);
  for (const Block& b : doc_.blocks) {
    const size_t first = units_.size();
    switch (b.kind) {
      case BlockKind::Para:
        AddPara(b.para, b.context);
        break;
      case BlockKind::Table:
        AddTable(b.table, b.context);
        break;
      case BlockKind::Row:
        AddRow(b.row, b.context);
        break;
      case BlockKind::Space:
        NewUnit(b.context).space_before = b.height;
        break;
      case BlockKind::PageBreak:
        NewUnit(b.context).page_break = true;
        break;
      case BlockKind::Rule: {
        Unit& u = NewUnit(b.context);
        u.height = 6;
        const double w = geometry_.BodyWidth(), pen = b.height;
        u.draw = [w, pen](QPainter& p, double top) {
          p.setPen(QPen(Qt::black, pen));
          p.drawLine(QPointF(0, top + 3), QPointF(w, top + 3));
        };
        break;
      }
    }
    if (units_.size() == first) continue;
    if (b.keep_together)
      for (size_t i = first; i + 1 < units_.size(); ++i) units_[i].keep_with_next = true;
    if (b.keep_with_next) units_.back().keep_with_next = true;
  }
  Paginate(on_page);
}

TextStyle Layout::Style(double size, const QString& font) const {
  return TextStyle{font.isEmpty() ? doc_.font : font, size > 0 ? size : doc_.size};
}

Unit& Layout::NewUnit(const std::vector<int>& context) {
  units_.emplace_back();
  units_.back().context = context;
  return units_.back();
}

void Layout::AddPara(const Para& p, const std::vector<int>& context) {
  if (p.runs.empty()) return;  // an empty memo leaves no blank line behind
  const double width = geometry_.BodyWidth() - p.indent;
  std::vector<Line> lines = BreakLines(p.runs, Style(p.size, p.font), width, p.align, p.first_indent);
  const size_t n = lines.size();
  for (size_t i = 0; i < n; ++i) {
    Unit& u = NewUnit(context);
    u.height = lines[i].Height() + (i + 1 == n ? p.space_after : 0);
    u.space_before = i == 0 ? p.space_before : 0;
    // No first line alone at a page's foot, no last line alone at the top; a
    // paragraph kept with the next one is kept whole.
    u.keep_with_next = p.keep_with_next || (i + 1 < n && (i == 0 || i + 2 == n));
    u.draw = [line = std::move(lines[i]), indent = p.indent](QPainter& painter, double top) {
      DrawLine(painter, line, indent, top);
    };
  }
}

const Unit* Layout::ContinuedHeading(int heading) {
  if (heading < 0 || heading >= static_cast<int>(continued_.size())) return nullptr;
  if (continued_[heading]) return continued_[heading];
  Para p = doc_.headings[heading];
  p.runs.push_back(Run{" (continued)", p.runs.empty() ? false : p.runs.back().bold, true});
  std::vector<Line> lines = BreakLines(p.runs, Style(p.size, p.font), geometry_.BodyWidth() - p.indent, p.align);
  extra_.emplace_back();
  Unit& u = extra_.back();
  for (const Line& l : lines) u.height += l.Height();
  u.height += p.space_after;
  u.draw = [lines = std::move(lines), indent = p.indent](QPainter& painter, double top) {
    for (const Line& l : lines) {
      DrawLine(painter, l, indent, top);
      top += l.Height();
    }
  };
  continued_[heading] = &u;
  return &u;
}

void Layout::Paginate(const std::function<void(int)>& on_page) {
  const double body = geometry_.BodyHeight();
  Page page;
  double y = 0;
  bool content = false;
  auto place = [&](const Unit* u, bool repeat) {
    if (page.empty() && on_page) on_page(static_cast<int>(pages_.size()) + 1);
    const double before = page.empty() ? 0 : u->space_before;
    page.push_back({u, y + before});
    y += before + u->height;
    if (!repeat) content = true;
  };
  auto new_page = [&] {
    pages_.push_back(std::move(page));
    page.clear();
    y = 0;
    content = false;
  };
  for (size_t i = 0; i < units_.size(); ++i) {
    const Unit& u = units_[i];
    if (u.page_break) {
      if (content) new_page();
      continue;
    }
    double need = (page.empty() ? 0 : u.space_before) + u.height;
    for (size_t j = i; units_[j].keep_with_next && j + 1 < units_.size() && !units_[j + 1].page_break; ++j)
      need += units_[j + 1].space_before + units_[j + 1].height;
    // What cannot stand on one page anyway flows on from where it starts,
    // rather than leaving a page for every line.
    if (need > body) need = (page.empty() ? 0 : u.space_before) + u.height;
    if (content && y + need > body) new_page();
    if (page.empty() && !pages_.empty()) {
      for (int h : u.context)
        if (const Unit* c = ContinuedHeading(h)) place(c, true);
      if (u.table_header) place(u.table_header, true);
      if (u.group) place(u.group, true);
    }
    place(&u, false);
  }
  if (!page.empty() || pages_.empty()) pages_.push_back(std::move(page));
}

void Layout::DrawBand(QPainter& painter, const std::vector<Para>& band, double top, int page) const {
  const int pages = PageCount();
  for (const Para& src : band) {
    Para p = src;
    for (Run& r : p.runs) r.text = PageText(r.text, page + 1, pages);
    top += p.space_before;
    for (const Line& l : BreakLines(p.runs, Style(p.size, p.font), geometry_.BodyWidth() - p.indent, p.align)) {
      DrawLine(painter, l, geometry_.margin + p.indent, top);
      top += l.Height();
    }
  }
}

void Layout::DrawPage(QPainter& painter, int index) const {
  if (index < 0 || index >= PageCount()) return;
  painter.save();
  painter.setPen(Qt::black);
  DrawBand(painter, doc_.page_header, geometry_.margin / 2, index);
  DrawBand(painter, doc_.page_footer, geometry_.height - geometry_.margin + 24, index);
  painter.translate(geometry_.margin, geometry_.margin);
  for (const Placement& p : pages_[index]) {
    if (p.unit->draw) {
      painter.setPen(Qt::black);
      p.unit->draw(painter, p.top);
    }
  }
  painter.restore();
}

}  // namespace mw::report
