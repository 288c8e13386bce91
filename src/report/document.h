#pragma once

// The statement after the project has been evaluated over the data: text with
// styles, tables and side-by-side cells, but no positions yet. The layout
// turns it into pages.

#include <QString>
#include <vector>

namespace mw::report {

enum class Align { Left, Center, Right, Justify };

// One piece of inline content: styled text, or a check box.
struct Run {
  QString text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool check = false;    // a check box instead of text
  bool checked = false;  // the box carries an X
};

struct Para {
  std::vector<Run> runs;
  Align align = Align::Left;
  double size = 0;  // point size; 0 = the report's base size
  double indent = 0;         // left indent, points
  double first_indent = 0;   // extra indent of the first line (may be negative for hanging)
  double space_before = 0;
  double space_after = 0;
  bool keep_with_next = false;
  QString font;  // family list; empty = the report's font
};

enum class RowKind { Detail, Group, Total, GrandTotal, Empty };

struct TableRow {
  RowKind kind = RowKind::Detail;
  std::vector<std::vector<Run>> cells;  // one run list per column (Group and Empty: one cell spanning all)
  double indent = 0;                    // of the first cell's text
};

struct Column {
  double width = 1;  // relative
  Align align = Align::Left;
  QString title;
};

struct Table {
  std::vector<Column> columns;
  std::vector<TableRow> rows;
  bool header = true;
  bool ruled = false;  // a thin line under each record
  double size = 0;
};

// Cells side by side (a caption box, a signature block); never split.
struct CellBlock {
  double width = 1;  // relative
  bool rule_right = false;
  bool rule_top = false;
  bool rule_bottom = false;
  std::vector<Para> paras;
};

struct Row {
  std::vector<CellBlock> cells;
};

enum class BlockKind { Para, Table, Row, Rule, Space, PageBreak };

struct Block {
  BlockKind kind = BlockKind::Para;
  Para para;
  Table table;
  Row row;
  double height = 0;  // Space: points; Rule: line width
  // A block whose lines and rows stay on one page (a signature block, the
  // net worth lines), and one whose end stays with the next block's start.
  bool keep_together = false;
  bool keep_with_next = false;
  // Headings in force: indices into Document::headings, outermost first. On a
  // page that starts inside them they are repeated, marked as continued.
  std::vector<int> context;
};

struct Document {
  QString title;
  QString font = "serif";
  double size = 10;
  std::vector<Block> blocks;
  std::vector<Para> headings;   // section and schedule headings, for repeating
  std::vector<Para> page_header;  // {page} and {pages} still in the text
  std::vector<Para> page_footer;
};

}  // namespace mw::report
