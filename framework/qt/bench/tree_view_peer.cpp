/*
 * Measures how long Qt's tree view takes to paint a visible page of a five-column item model, as a
 * peer of the grid benchmark. It fills the model with text cells, check-state cells and decorated
 * cells, using two solid pixmaps shared by all rows. It then sizes the view to PageRows rows,
 * repaints the top page and the bottom page Runs times each, and adds the best time of each.
 */
#include "framework/qt/bench/tree_view_peer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>

double lumora_bench::QtTreeViewPageMs(int Rows, int PageRows, int Runs) {
    QImage small(16, 16, QImage::Format_RGB32), large(64, 64, QImage::Format_RGB32);
    small.fill(Qt::red);
    large.fill(Qt::blue);
    const QPixmap smallPixmap = QPixmap::fromImage(small), largePixmap = QPixmap::fromImage(large);
    QStandardItemModel model(Rows, 5);
    for (int r = 0; r < Rows; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Row %1").arg(r)));
        auto* check = new QStandardItem();
        check->setCheckable(true);
        // Check states cycle by row: rows 0 and 3 are checked, rows 1 and 4 unchecked, rows 2 and
        // 5 partly checked.
        check->setCheckState(r % 3 == 0 ? Qt::Checked : r % 3 == 1 ? Qt::Unchecked : Qt::PartiallyChecked);
        model.setItem(r, 1, check);
        model.setItem(r, 2, new QStandardItem(smallPixmap, QStringLiteral("Kind %1").arg(r % 3)));
        auto* blob = new QStandardItem();
        blob->setData(smallPixmap, Qt::DecorationRole);
        model.setItem(r, 3, blob);
        auto* picture = new QStandardItem();
        picture->setData(largePixmap, Qt::DecorationRole);
        model.setItem(r, 4, picture);
    }
    QTreeView view;
    view.setRootIsDecorated(false);
    // Lets the view take every row's height from a single row instead of measuring each one.
    view.setUniformRowHeights(true);
    // Icons of 64 x 64 make each row as tall as the large picture; the height set below allows 66
    // pixels per row for them.
    view.setIconSize(QSize(64, 64));
    view.setModel(&model);
    // PageRows rows of 66 pixels, plus the header and 4 pixels: PageRows 10 with a 25-pixel header
    // gives 660+25+4 = 689.
    view.resize(600, PageRows * 66 + view.header()->sizeHint().height() + 4);
    view.show();
    QApplication::processEvents();
    auto page = [&](bool End) {
        if (End)
            view.scrollToBottom();
        else
            view.scrollToTop();
        // The scroll settles before the timing starts, so only the repaint is measured.
        QApplication::processEvents();
        double best = 1e300;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer t;
            t.start();
            // repaint paints at once rather than scheduling a paint, so the timer spans the whole
            // paint.
            view.viewport()->repaint();
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        }
        return best;
    };
    // With Runs of 0 or less, each page reports 1e300.
    return page(false) + page(true);
}
