#pragma once

// Pages of a statement. The document is cut into units (a line of a
// paragraph, a table row, a block of cells), each of known height, which are
// placed on US letter pages with one-inch margins. A unit that starts a page
// inside a section brings the section's heading back, marked "(continued)",
// and a table row brings back its table's column titles and group.

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "report/document.h"
#include "report/textlayout.h"

class QPainter;

namespace mw::report {

struct PageGeometry {
  double width = 612;  // points: 8.5 x 11 inches
  double height = 792;
  double margin = 72;
  double BodyWidth() const { return width - 2 * margin; }
  double BodyHeight() const { return height - 2 * margin; }
};

struct Unit {
  double height = 0;
  double space_before = 0;  // dropped at the top of a page
  bool keep_with_next = false;
  bool page_break = false;
  std::vector<int> context;            // headings in force
  const Unit* table_header = nullptr;  // column titles to repeat
  const Unit* group = nullptr;         // group row to repeat
  std::function<void(QPainter&, double top)> draw;
};

class Layout {
 public:
  // `on_page` hears of each page as it is begun (1-based).
  explicit Layout(Document doc, PageGeometry geometry = PageGeometry(),
                  const std::function<void(int)>& on_page = {});

  int PageCount() const { return static_cast<int>(pages_.size()); }
  const PageGeometry& Geometry() const { return geometry_; }
  const QString& Title() const { return doc_.title; }

  // Draws page `index` (0-based) with the painter in points, origin at the
  // page's top left corner.
  void DrawPage(QPainter& painter, int index) const;

 private:
  struct Placement {
    const Unit* unit;
    double top;
  };
  using Page = std::vector<Placement>;

  TextStyle Style(double size = 0, const QString& font = QString()) const;
  void AddPara(const Para& p, const std::vector<int>& context);
  void AddTable(const Table& t, const std::vector<int>& context);
  void AddRow(const Row& r, const std::vector<int>& context);
  Unit& NewUnit(const std::vector<int>& context);
  const Unit* ContinuedHeading(int heading);
  void Paginate(const std::function<void(int)>& on_page);
  void DrawBand(QPainter& painter, const std::vector<Para>& band, double top, int page) const;

  Document doc_;
  PageGeometry geometry_;
  std::deque<Unit> units_;
  std::deque<Unit> extra_;  // headers and continued headings, placed as needed
  std::vector<const Unit*> continued_;
  std::vector<Page> pages_;
};

}  // namespace mw::report
