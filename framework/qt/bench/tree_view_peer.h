#pragma once
// Qt's item view, as the peer of the data-aware grid's page of drawn cells (built into
// bench/dbgrid only).

namespace lumora_bench {

// Milliseconds to paint a page of a QTreeView over a QStandardItemModel of Rows rows: a text
// column, a check-state column, a column with a 16 x 16 decoration and a description, a
// column with a 16 x 16 decoration alone and one with a 64 x 64 decoration, rows 66 pixels
// high in a view showing PageRows of them. The page at the top and the page at the end are
// painted Runs times each; the best of each, added.
double QtTreeViewPageMs(int Rows, int PageRows, int Runs);

}  // namespace lumora_bench
