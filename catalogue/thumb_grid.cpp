/*
 * Connects the grid to its attached data-aware grid, sizes and lays out its cells, reads item
 * texts and focus from that grid's nodes, and passes the cache calls and worker results through. A
 * setter changes a field and calls UpdateCellSize, which recomputes the default cell size and
 * calls UpdateLayout when the column width changed; UpdateLayout derives the columns, the item
 * count and the rows. Painting calls QueueThumbnail and then SendNewJobs; each finished job
 * returns through ThumbnailMade, which fills the memory cache or FFailed and repaints that
 * picture. Layout, detaching, blocking and replacing the workers drop every queued job, and
 * scrolling keeps only the jobs of cells still in view.
 */
#include "catalogue/thumb_grid.h"

#include <algorithm>

#include "catalogue/format_records.h"
#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "dbgrid/db_grid.h"
#include "framework/dataset.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/messages.h"
#include "framework/sysutils.h"
#include "framework/variant.h"
#include "imaging/formats/lzw_coders.h"
#include "platform/shell_file_info.h"

namespace {
// Pixels taken off the width and height before they are divided into cells: a width of 500 with
// 107-pixel columns gives (500 - 20) / 107 = 4 columns.
constexpr Integer LayoutMargin = 20;
}

TgxThumbGrid2::TgxThumbGrid2(TComponent* AOwner) : TDrawGrid(AOwner) {
    InstallLZWCoders();
    SetFixedCols(0);
    SetFixedRows(0);
    SetColCount(1);
    SetRowCount(1);
    SetGridLineWidth(0);
    SetScrollBars(ssVertical);
    SetDefaultDrawing(false);
    // Selection is kept on the attached grid's nodes, so the draw grid's own range selection and
    // editing are switched off.
    SetOptions(GetOptions() - TGridOptions{goRangeSelect, goEditing});
    FCreatedColor = GetColor();
    FLoadErrorIcon = new TIcon();
    FMemory.SetMaxCount(TThumbMemoryCache::RingSize);
    // With the default 90 by 75 box this gives 15, which matches the disk cache's own default.
    FDisk.SetSizeDifference(std::abs(FThumbWidth - FThumbHeight));
    // If either system image list cannot be had, both are left null instead of the constructor
    // failing.
    try {
        FLargeIcons = SystemImageList(false);
        FSmallIcons = SystemImageList(true);
    } catch (...) {
        FLargeIcons = FSmallIcons = nullptr;
    }
    UpdateCellSize(false);
}

void TgxThumbGrid2::BeforeDestruction() {
    // The workers go first: nothing they deliver may reach a grid being freed.
    FWorkers.reset();
    // Stored saves the index only every SaveEvery additions, so this saves the entries recorded
    // since the last save.
    FDisk.SaveIndex();
    TDrawGrid::BeforeDestruction();
}

// Resetting the workers again does nothing when BeforeDestruction already ran. Only a
// TImgFunctions that Img created is freed here; an attached one is not.
TgxThumbGrid2::~TgxThumbGrid2() {
    FWorkers.reset();
    delete FLoadErrorIcon;
    if (FOwnImg) FOwnImg->Free();
}

void TgxThumbGrid2::Notification(TComponent* AComponent, TOperation Operation) {
    TDrawGrid::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Queued jobs name items by their index among the lost grid's nodes, so they are dropped with
    // it.
    if (AComponent == FGrid) {
        FGrid = nullptr;
        DropQueuedThumbnails();
    }
    if (AComponent == FImgFunctions) FImgFunctions = nullptr;
    if (AComponent == NodeFilename) NodeFilename = nullptr;
    if (AComponent == NodePath) NodePath = nullptr;
    if (AComponent == NodeSize) NodeSize = nullptr;
    if (AComponent == NodeDate) NodeDate = nullptr;
}

// Setting the same grid again does nothing. A new grid does not trigger a layout here; its old
// jobs are dropped because their indexes refer to the previous grid's nodes.
void TgxThumbGrid2::SetAttachedgxDBGrid(TgxDBGrid* Value) {
    if (Value == FGrid) return;
    FGrid = Value;
    if (Value) Value->FreeNotification(this);
    DropQueuedThumbnails();
}

void TgxThumbGrid2::SetAttachedImgFunctions(TImgFunctions* Value) {
    FImgFunctions = Value;
    if (Value) Value->FreeNotification(this);
}

// Falls back to a TImgFunctions made on first use and owned by the grid, and freed in the
// destructor.
TImgFunctions* TgxThumbGrid2::Img() {
    if (FImgFunctions) return FImgFunctions;
    if (!FOwnImg) FOwnImg = new TImgFunctions(nullptr);
    return FOwnImg;
}

// ---- cell size and layout ----------------------------------------------------------------------

Integer TgxThumbGrid2::TextHeightOrZero() {
    // Any failure to measure gives 0, which UpdateCellSize takes to mean the row height is
    // unknown.
    try {
        return GetCanvas()->TextHeight("Wg");
    } catch (...) {
        return 0;
    }
}

// With large icons, padding 5, text height 13 and a 90 by 75 box: columns are 90 + 10 + 7 = 107
// and rows 13 + 10 + 9 + 75 = 107 pixels; zoom 2 doubles both to 214. In the icon-with-information
// layout the padding is 1, so rows are max(39 + 2 + 12, 2 + 9 + 37) = 53.
void TgxThumbGrid2::UpdateCellSize(bool Relayout) {
    const Integer pad = Pad(), t = TextHeightOrZero();
    const Integer w = FThumbWidth, h = FThumbHeight;
    Integer colWidth = 0, rowHeight = 0;
    switch (FDisplayType) {
        case tdtLargeIcon:
            colWidth = w + 2 * pad + 7;
            rowHeight = t + 2 * pad + 9 + h;
            break;
        case tdtIconInfo:
            colWidth = FIconInfoColumnWidth;
            rowHeight = std::max(3 * t + 2 * pad + 12, 2 * pad + 9 + h / 2);
            break;
        case tdtFilename:
            colWidth = FFilenameColumnWidth;
            rowHeight = t + 2 * pad + 4;
            break;
    }
    colWidth *= FZoom;
    rowHeight *= FZoom;
    const bool widthChanged = colWidth != FColWidth;
    FColWidth = colWidth;
    SetDefaultColWidth(std::max<Integer>(1, colWidth));
    // Without a text height the grid's row height and FRowHeight both stay as they were.
    if (t > 0) {
        FRowHeight = rowHeight;
        SetDefaultRowHeight(std::max<Integer>(1, rowHeight));
    }
    // The layout is redone only when the column width changed, because the column count is
    // computed from it.
    if (Relayout && widthChanged) UpdateLayout(false, true);
}

// Always relays out and re-syncs focus, even when the type is unchanged.
void TgxThumbGrid2::SetThumbDisplayType(TThumbDisplayType Value) {
    FDisplayType = Value;
    UpdateCellSize(false);
    UpdateLayout(true, true);
}

// Values outside 1 to 9999 are ignored.
void TgxThumbGrid2::SetThumbnailWidth(Integer Value) {
    if (Value >= 1 && Value <= 9999) SetThumbnailBox(Value, FThumbHeight);
}

void TgxThumbGrid2::SetThumbnailHeight(Integer Value) {
    if (Value >= 1 && Value <= 9999) SetThumbnailBox(FThumbWidth, Value);
}

// Disk thumbnail names carry only |W - H|, so boxes with the same difference, such as 90 by 75 and
// 100 by 85, produce the same file names. The memory cache is cleared because it holds bitmaps
// fitted to the old box.
void TgxThumbGrid2::SetThumbnailBox(Integer W, Integer H) {
    if (W == FThumbWidth && H == FThumbHeight) return;
    FThumbWidth = W;
    FThumbHeight = H;
    FDisk.SetSizeDifference(std::abs(W - H));
    FMemory.Clear();
    UpdateCellSize(true);
}

// Zoom 0 is rejected. The repaint runs even when the column width does not change.
void TgxThumbGrid2::SetZoom(Byte Value) {
    if (Value < 1 || Value == FZoom) return;
    FZoom = Value;
    UpdateCellSize(true);
    Invalidate();
}

void TgxThumbGrid2::SetCellPadding(Integer Value) {
    if (Value < 0 || Value == FCellPadding) return;
    FCellPadding = Value;
    UpdateCellSize(true);
}

// No equality check here; UpdateCellSize relays out only if the resulting column width changed,
// which happens only in the filename layout.
void TgxThumbGrid2::SetFilenameColumnWidth(Integer Value) {
    if (Value < 0) return;
    FFilenameColumnWidth = Value;
    UpdateCellSize(true);
}

void TgxThumbGrid2::SetIconInfoColumnWidth(Integer Value) {
    if (Value < 0) return;
    FIconInfoColumnWidth = Value;
    UpdateCellSize(true);
}

// FLayoutBusy stops NodesChanged and TopLeftChanged from acting while the layout runs. Clearing
// FFailed means items that failed before are queued again once they are painted.
void TgxThumbGrid2::UpdateLayout(bool SyncFocus, bool Repaint) {
    if (!FGrid) return;
    FLayoutBusy = true;
    try {
        DropQueuedThumbnails();
        FFailed.clear();
        if (GetWidth() > 3)
            SetColCount(std::max<Integer>(1, (GetWidth() - LayoutMargin) / std::max<Integer>(1, FColWidth)));
        if (FGrid->GetDataSet() && FGrid->GetDataSource()) {
            FItemCount = CountItems();
            const Integer cols = GetColCount();
            // Rows are never fewer than the number that fills the window. For 23 items in 4
            // columns with 3 screen rows: max(5, 3) = 5, and the remainder 3 adds one row, giving
            // 6.
            const Integer screenRows = (GetHeight() - LayoutMargin) / std::max<Integer>(1, FRowHeight);
            Integer rows = std::max(FItemCount / cols, screenRows);
            // The extra row is also added when the screen rows already cover the items: 10 items
            // in 4 columns with 8 screen rows give 9 rows.
            if (cols < FItemCount && FItemCount % cols != 0) ++rows;
            const Integer oldRows = GetRowCount();
            SetRowCount(rows);
            if (GetRowCount() != oldRows) {
                if (FItemCount == 0) {
                    FocusCell(0, 0, true);
                } else if (GetParent()) {
                    FocusCell(0, 0, true);
                    // FScrollingIntoView keeps TopLeftChanged from pulling the view back to the
                    // focused item while the top row is reset.
                    FScrollingIntoView = true;
                    SetTopRow(0);
                    FScrollingIntoView = false;
                }
            }
        } else {
            FItemCount = 0;
        }
    } catch (...) {}
    FLayoutBusy = false;
    // A layout counts as a missed paint, so EndBlockCellDrawing(true) repaints after it.
    FMissedPaint = true;
    FLayoutSincePress = true;
    if (SyncFocus) SyncWithFocusedNode();
    if (Repaint) Invalidate();
}

Integer TgxThumbGrid2::CountItems() {
    TDataSet* data = FGrid ? FGrid->GetDataSet() : nullptr;
    if (!data || !FGrid->GetDataSource() || !data->GetActive()) return 0;
    // Records that have no node in the attached grid are not counted as items.
    return std::min(data->GetRecordCount(), FGrid->GetCount());
}

void TgxThumbGrid2::NodesChanged() {
    // Ignored during UpdateLayout, which counts the items itself.
    if (!FGrid || FLayoutBusy) return;
    if (CountItems() != FItemCount)
        UpdateLayout(true, true);
    else
        Invalidate();
}

// Index 9 in 4 columns with top row 1 is in the 2nd shown row; with 107-pixel rows and no grid
// lines it is shown in full when 214 is at most ClientHeight. An item above the top row gives rows
// < 1.
bool TgxThumbGrid2::FocusedItemFullyShown(Integer ClientHeight) const {
    const Integer index = FocusedIndex();
    if (index < 0) return false;
    const Integer rows = index / GetColCount() - GetTopRow() + 1;
    return rows >= 1 && rows * (GetDefaultRowHeight() + GetGridLineWidth()) - GetGridLineWidth() <= ClientHeight;
}

void TgxThumbGrid2::WMSize(TMessage& Message) {
    // The focused item the grid showed in full stays in view when the grid grows shorter or its
    // columns change (its window placed or maximised after the item was chosen, or made smaller
    // by the user); one scrolled out of view stays where it was. The grid's own scroll bar coming
    // or going (as a new cell size makes it) leaves its size as it was: that layout keeps its
    // top row.
    const bool resized = GetWidth() != FShownWidth || GetClientHeight() != FShownHeight;
    // This is measured before the base class resizes, against the client height the grid showed
    // until now.
    const bool focusShown = resized && FocusedItemFullyShown(FShownHeight);
    TDrawGrid::WMSize(Message);
    UpdateLayout(false, true);
    FShownWidth = GetWidth();
    FShownHeight = GetClientHeight();
    if (focusShown && !FocusedItemFullyShown(FShownHeight)) ScrollIntoView(FocusedIndex());
}

void TgxThumbGrid2::SetBlockCellDrawing(bool Value) {
    FBlockCellDrawing = Value;
    // The cells left unpainted while drawing is blocked would not use their queued jobs.
    if (Value) DropQueuedThumbnails();
}

void TgxThumbGrid2::EndBlockCellDrawing(bool OnlyIfMissed) {
    FBlockCellDrawing = false;
    // With OnlyIfMissed set, the grid repaints only if a paint was missed, for example through a
    // layout in the meantime.
    if (!OnlyIfMissed || FMissedPaint) {
        FMissedPaint = false;
        Invalidate();
    }
}

// ---- items -------------------------------------------------------------------------------------

TgxTreeListNode* TgxThumbGrid2::ItemNode(Integer Index) const {
    if (!FGrid || !IsItem(Index)) return nullptr;
    return FGrid->GetItem(Index);
}

TgxThumbGrid2::TCellTexts TgxThumbGrid2::ItemTexts(Integer Index) {
    TCellTexts texts;
    TgxTreeListNode* node = ItemNode(Index);
    if (!node || !NodeFilename || !NodePath) return texts;
    try {
        const std::string name = VarToStr(node->GetValue(NodeFilename->GetIndex()));
        const std::string path = VarToStr(node->GetValue(NodePath->GetIndex()));
        // A node whose name equals its path gives invalid texts, so no thumbnail is queued for it.
        if (name == path) return texts;
        texts.Name = name;
        texts.FullName = IncludeTrailingPathDelimiter(path) + name;
        if (NodeDate) {
            const Variant date = node->GetValue(NodeDate->GetIndex());
            // A null or unassigned date counts as 0; ThumbnailMade compares this value to the
            // job's date.
            texts.Date = VarIsNull(date) || VarIsClear(date) ? 0 : date.AsDateTime();
        }
        if (NodeSize) {
            const Variant size = node->GetValue(NodeSize->GetIndex());
            texts.Size = FileSizeToStr(VarIsNull(size) || VarIsClear(size) ? 0 : size.AsInt64(), 0);
        }
        // Only the icon-with-information layout shows them (asking may read the file).
        if (OnGetDimensions && FDisplayType == tdtIconInfo)
            OnGetDimensions(this, texts.FullName, texts.Date, texts.Dimensions);
        texts.Valid = true;
    } catch (...) {
        texts = {};
    }
    return texts;
}

bool TgxThumbGrid2::ItemSelected(Integer Index) const {
    TgxTreeListNode* node = ItemNode(Index);
    return node && node->GetSelected();
}

bool TgxThumbGrid2::ItemFocused(Integer Index) const {
    TgxTreeListNode* node = ItemNode(Index);
    return node && node->GetFocused();
}

Integer TgxThumbGrid2::FocusedIndex() const {
    if (!FGrid) return -1;
    TgxTreeListNode* node = FGrid->GetFocusedNode();
    // Only top-level nodes are items, so a focused child node gives -1.
    if (!node || node->GetParent()) return -1;
    const Integer index = node->GetIndex();
    return IsItem(index) ? index : -1;
}

void TgxThumbGrid2::InvalidateItem(Integer Index) {
    if (!IsItem(Index)) return;
    // Index 9 in 4 columns is column 1, row 2.
    InvalidateCell(Index % GetColCount(), Index / GetColCount());
}

void TgxThumbGrid2::ScrollIntoView(Integer Index) {
    if (!IsItem(Index)) return;
    FScrollingIntoView = true;
    ClampInView({Index % GetColCount(), Index / GetColCount()});
    FScrollingIntoView = false;
}

void TgxThumbGrid2::SyncWithFocusedNode() {
    const Integer index = FocusedIndex();
    if (index < 0) return;
    // Both the range anchor and the previous focus start again from the focused item.
    FAnchor = FPrevFocused = index;
    ScrollIntoView(index);
}

void TgxThumbGrid2::SelectAll() {
    if (!FGrid) return;
    FGrid->SelectAll();
    // A range counts only when there are at least two items.
    FRangeSelect = FItemCount > 1;
    FSingleSelected = -1;
    Invalidate();
}

void TgxThumbGrid2::ClearSelection() {
    if (!FGrid) return;
    FGrid->ClearSelection();
    // A single-selected cell is repainted alone only while the view has not scrolled since;
    // otherwise the whole grid is repainted.
    if (FSingleSelected >= 0 && !FScrolledSinceSingle)
        InvalidateItem(FSingleSelected);
    else
        Invalidate();
    FSingleSelected = -1;
}

// ---- caches ------------------------------------------------------------------------------------

void TgxThumbGrid2::SetDiskCacheDirectory(const std::string& Value) {
    FDisk.SetDirectory(Value);
}

bool TgxThumbGrid2::GetFromDiskCache(TBitmap* Bitmap, Integer Position) {
    return FDisk.Load(Img(), Bitmap, Position);
}

void TgxThumbGrid2::StoreDiskThumbnail(TBitmap* Graphic, const std::string& FullName) {
    FDisk.Store(Img(), Graphic, FullName);
}

bool TgxThumbGrid2::GetFromPermanentCache(TBitmap* Graphic, const std::string& FullName) {
    return FPermanent.Load(Img(), Graphic, FullName);
}

void TgxThumbGrid2::StorePermanentThumbnail(TBitmap* Bitmap, const std::string& FullName) {
    // After a permanent thumbnail is stored, the memory copy, the failure mark and the disk entry
    // are removed, so the next job for this name gets the permanent file.
    if (!FPermanent.Store(Img(), Bitmap, FullName)) return;
    FMemory.Remove(FullName);
    FFailed.erase(FullName);
    const Integer position = FDisk.Find(FullName);
    if (position >= 0) FDisk.DeleteEntry(position);
}

bool TgxThumbGrid2::MakeThumbnailFileFromPermanent(const std::string& Source, const std::string& Dest, bool Notify,
                                                   bool HighQuality, Integer Quality, Integer W, Integer H) {
    const std::string file = FPermanent.FileFor(Source);
    // Returns false when there is no permanent file or when making the file throws.
    if (file.empty()) return false;
    try {
        Img()->CreateThumbnailFile(file, Dest, Notify, HighQuality, Quality, W, H);
        return true;
    } catch (...) {
        return false;
    }
}

void TgxThumbGrid2::InvalidateThumbnail(Integer Which, const std::string& FullName) {
    if ((Which == 1 || Which == 2) && FDisk.Enabled()) {
        if (FullName.empty())
            FDisk.Clear();
        else if (Integer position = FDisk.Find(FullName); position >= 0)
            FDisk.DeleteEntry(position);
    }
    // The failure mark is cleared whatever the value of Which.
    if (FullName.empty())
        FFailed.clear();
    else
        FFailed.erase(FullName);
    if ((Which == 0 || Which == 2) && FMemory.GetMaxCount() > 0) {
        if (FullName.empty())
            FMemory.Clear();
        else
            FMemory.Remove(FullName);
    }
}

// ---- workers -----------------------------------------------------------------------------------

void TgxThumbGrid2::SetThumbnailWorkers(Integer Count, TThumbMaker Maker) {
    // The old workers are destroyed first, which drops their jobs. The callback captures this
    // grid, which is why BeforeDestruction and the destructor reset the workers first.
    FWorkers.reset();
    FWorkers = std::make_unique<TThumbWorkers>(
        Count, [this](TThumbResult& Result) { ThumbnailMade(Result); }, std::move(Maker));
}

void TgxThumbGrid2::DropQueuedThumbnails() {
    // Only a real drop triggers a repaint, so dropping an empty queue costs no paint.
    const bool dropped = !FNewJobs.empty() || (FWorkers && FWorkers->Outstanding() > 0);
    FNewJobs.clear();
    if (FWorkers) FWorkers->Clear();
    // A cell whose job was dropped is queued again only when it is painted again.
    if (dropped) Invalidate();
}

bool TgxThumbGrid2::ExtensionSupported(const std::string& FullName) const {
    const std::string& list = SupportedFormats;
    // For example, "Photo.JPG" is looked up by its extension in "*.jpg;*.bmp;*.jpeg;".
    if (list.empty() || list == "*.*" || list == "*.*;") return true;
    return ExtensionInList(ExtractFileExt(FullName), list);
}

void TgxThumbGrid2::QueueThumbnail(Integer Index, const TCellTexts& Texts) {
    // Half the cores: the others are left to the window and to the decoding of the picture it
    // shows, which a worker on every core slowed through the memory they share.
    if (!FWorkers) SetThumbnailWorkers(std::max<Integer>(1, TThumbWorkers::DefaultCount() / 2));
    // At most one job is pending per item.
    if (FWorkers->Pending(Index)) return;
    TThumbJob job;
    job.Item = Index;
    job.FullName = Texts.FullName;
    job.Date = Texts.Date;
    job.PermanentFile = FPermanent.FileFor(Texts.FullName);
    // An indexed thumbnail is read from, and a new one written to, the file named for the
    // source's current date.
    if (FDisk.Enabled()) {
        // The name uses the date read from the file now, not the item's date, and the index is
        // searched by the source name alone.
        const std::string file = FDisk.Naming().FileFor(Texts.FullName, ThumbSourceDate(Texts.FullName));
        if (FDisk.Find(Texts.FullName) >= 0) job.DiskFile = file;
        // A cache the user froze (its index read-only) is only read.
        if (!FDisk.GetReadOnly()) job.StoreFile = file;
    }
    job.StoreJPEG = FDisk.GetJPEG();
    job.BoxWidth = FThumbWidth;
    job.BoxHeight = FThumbHeight;
    job.HighQuality = ThumbQualityHigh;
    // The color is turned into RGB here, on the user-interface thread, before the job goes to the
    // workers.
    job.Background = ColorToRGB(GetColor());
    FNewJobs.push_back(std::move(job));
}

void TgxThumbGrid2::SendNewJobs() {
    if (FNewJobs.empty()) return;
    std::vector<TThumbJob> jobs;
    // The swap empties FNewJobs before sending, so each paint's jobs go out as one batch. Without
    // workers the batch is discarded.
    jobs.swap(FNewJobs);
    if (FWorkers) FWorkers->Enqueue(std::move(jobs));
}

void TgxThumbGrid2::ThumbnailMade(TThumbResult& Result) {
    const TThumbJob& job = Result.Job;
    // A new disk thumbnail is recorded whatever became of the cell, so that its file is known.
    if (Result.Stored) FDisk.Stored(job.FullName);
    // The item may have changed while the worker ran: then the result is dropped, and the cell
    // painted again queues its new item.
    const TCellTexts texts = ItemTexts(job.Item);
    // Both the name and the date must still match, so a file that changed in place does not
    // receive its old picture.
    if (texts.Valid && texts.FullName == job.FullName && texts.Date == job.Date) {
        if (Result.Source == tsDisk) {
            if (const Integer position = FDisk.Find(job.FullName); position >= 0) FDisk.Touch(position);
        }
        if (Result.Bitmap) {
            FMemory.Put(std::move(Result.Bitmap), job.FullName);
            ++FMadeUnpainted;
        } else {
            FFailed.insert(job.FullName);
        }
    }
    // Only the picture changes.
    if (IsItem(job.Item)) {
        // Only the picture area is invalidated, without erasing, so the texts and the frame are
        // not redrawn.
        const TRect area = PictureArea(CellRect(job.Item % GetColCount(), job.Item / GetColCount()));
        InvalidateRect(&area, false);
    }
    // Thumbnails arriving faster than the window paints (disk thumbnails) are drawn before the
    // memory cache lets them go again, or their cells would be queued once more. Painting the
    // marked area is enough: the window shows it with the rest at its next update.
    if (FMemory.GetMaxCount() > 0 && FMadeUnpainted >= FMemory.GetMaxCount()) Perform(WM_PAINT);
}

bool TgxThumbGrid2::CellInView(Integer Index) {
    if (!IsItem(Index)) return false;
    const Integer row = Index / GetColCount();
    // The + 1 takes in the row that is partly shown below the last full row.
    return row >= GetTopRow() && row < GetTopRow() + GetVisibleRowCount() + 1;
}

void TgxThumbGrid2::TopLeftChanged() {
    TDrawGrid::TopLeftChanged();
    // After any scroll, ClearSelection repaints the whole grid instead of one cell.
    FScrolledSinceSingle = true;
    // Jobs for cells that are no longer in view are dropped.
    if (FWorkers) FWorkers->Retain([this](Integer Item) { return CellInView(Item); });
    // The focused item is scrolled back into view except when scrolling is done by the scroll bar,
    // by ScrollIntoView, during blocked drawing or during a layout.
    if (!FScrollingIntoView && !FBlockCellDrawing && !FLayoutBusy && !FScrollBarScroll) {
        const Integer index = FocusedIndex();
        if (index >= 0 && !CellInView(index)) ScrollIntoView(index);
    }
}

void TgxThumbGrid2::WMVScroll(TMessage& Message) {
    FScrollBarScroll = true;
    try {
        TDrawGrid::WMVScroll(Message);
    } catch (...) {
        // The flag is cleared before rethrowing, so later scrolls are not taken for scroll-bar
        // scrolls.
        FScrollBarScroll = false;
        throw;
    }
    FScrollBarScroll = false;
}
