// The data-aware grid over a memory table with the file-table fields, 100,000 records against
// 10,000, with the file grid's options:
//   load      binding the table (every record a node) and paging to the end by the scroll bar,
//             painting each page, in processor time: at most 12 times
//   find      1,000 FindNodeByKeyValue of random keys, per key, the key map already built (it is
//             built once after the nodes change): at most 2 times
//   locate    1,000 Locate moves of the table, each followed by the grid: at most 12 times
//   memory    heap bytes per record the grid's nodes take, beside a QStandardItemModel holding
//             the same cell texts: at most 1.5 times
//   kinds     a page of 40 rows with a text, a check, an image, a blob and a graphic (64 x 64)
//             column, painted at the top and at the end: 100,000 records at most 1.2 times
//             10,000, and at most 3 times a QTreeView over a QStandardItemModel with check-state
//             and decoration roles
// Each time is the best of a few runs.

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/file_table.h"
#include "bench/peer_timing.h"
#include "dbgrid/db_grid.h"
#include "dbgrid/db_grid_kinds.h"
#include "framework/forms.h"
#include "framework/qt/bench/model_peer.h"
#include "framework/qt/bench/tree_view_peer.h"
#include "framework/testing/ui_test.h"

namespace {

constexpr int Small = 10000;
constexpr int Large = 100000;
constexpr int Lookups = 1000;
const char* const Columns[] = {"Filename", "Path", "OriginalExtension", "LMFileType", "FileDate", "FileSize"};

struct Result {
    double Load = 0, Find = 0, Locate = 0;
    double BytesPerRecord = 0, PeerBytesPerRecord = 0;
};

struct Grid {
    TForm* Form = new TForm(nullptr);
    TDataSource* Source = new TDataSource(Form);
    TgxDBGrid* G = new TgxDBGrid(Form);

    Grid() {
        Form->SetBounds(0, 0, 800, 600);
        G->SetParent(Form);
        G->SetAlign(alClient);
        G->SetOptions({egoColumnSizing, egoColumnMoving, egoTabThrough, egoMultiSelect, egoCanNavigation,
                       egoLoadAllRecords, egoExtMultiSelect, egoUseLocate, egoSmartReload, egoSmartRefresh,
                       egoSeekDetail, egoImmediateEditor, egoCanDelete});
        G->SetUseBookmarks(false);
        for (const char* field : Columns) {
            auto* column = static_cast<TgxDBGridColumn*>(G->CreateColumn(TgxDBGridColumn::StaticClass(), Form));
            column->SetFieldName(field);
        }
        G->SetKeyField("KeyID");
        uitest::ShowForm(Form);
    }
    ~Grid() {
        Form->Free();
        uitest::ProcessEvents();
    }
};

// The process's processor time in ms, every thread's (the painting's helpers too).
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct LoadTime {
    double Wall = 1e300, Cpu = 1e300;
};

// Binding the table and paging to the end, one run of the timed part alone, kept when better:
// filling the table and freeing the grid and the table are not the grid's load.
void LoadAndPage(const std::vector<bench::Row>& Rows, LoadTime& Best) {
    bench::Table table;
    table.Fill(Rows);
    table.T->First();
    Grid grid;
    grid.Source->SetDataSet(table.T);
    const auto t0 = bench::Clock::now();
    const double cpu0 = ProcessCpuMs();
    grid.G->SetDataSource(grid.Source);
    for (Integer top = -1; top != grid.G->GetTopIndex();) {
        top = grid.G->GetTopIndex();
        grid.G->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
        grid.G->Update();
    }
    Best.Cpu = std::min(Best.Cpu, ProcessCpuMs() - cpu0);
    Best.Wall = std::min(Best.Wall, bench::Ms(t0, bench::Clock::now()));
    if (grid.G->GetAbsoluteCount() != Integer(Rows.size()))
        std::fprintf(stderr, "loaded %d of %zu\n", grid.G->GetAbsoluteCount(), Rows.size());
}

Result Run(int Count) {
    const std::vector<bench::Row> rows = bench::MakeRows(Count);
    std::mt19937 rng(11);
    std::vector<int> keys(Lookups);
    for (int& key : keys) key = 1 + int(rng() % unsigned(Count));
    Result r;
    {
        bench::Table table;
        table.Fill(rows);
        table.T->First();
        Grid grid;
        grid.Source->SetDataSet(table.T);
        const size_t before = mallinfo2().uordblks;
        grid.G->SetDataSource(grid.Source);
        r.BytesPerRecord = double(mallinfo2().uordblks - before) / Count;
        std::vector<std::vector<std::string>> texts;
        texts.reserve(size_t(Count));
        for (Integer i = 0; i < grid.G->GetCount(); ++i) {
            std::vector<std::string> row;
            for (Integer c = 0; c < grid.G->GetColumnCount(); ++c) row.push_back(grid.G->GetItem(i)->GetString(c));
            texts.push_back(std::move(row));
        }
        r.PeerBytesPerRecord = double(lumora_bench::QtStandardModelBytes(texts)) / Count;

        grid.G->FindNodeByKeyValue(Variant(1));  // builds the key map
        long found = 0;
        r.Find = bench::Best(5, [&] {
            for (int key : keys) found += grid.G->FindNodeByKeyValue(Variant(key)) != nullptr;
        });
        if (found != 5L * Lookups) std::fprintf(stderr, "found %ld keys of %d\n", found, 5 * Lookups);
        r.Locate = bench::Best(3, [&] {
            for (int key : keys) table.T->Locate("KeyID", Variant(key), {});
        });
    }
    return r;
}

bool Line(const char* What, double Large, double Small, double Limit) {
    return bench::ScalingLine("dbgrid", What, Large, Small, Limit);
}

// Grouped loads: binding the table with the grid grouped by LMFileType (one column) or by
// LMFileType and OriginalExtension (two), each grouping column counting its records and the
// footer counting them all; and a regroup by the second column in place (smart reload) after a
// load grouped by the first. Each at most 13 times.
struct GroupedResult {
    double One = 0, Two = 0, Regroup = 0;
};

GroupedResult RunGrouped(int Count) {
    const std::vector<bench::Row> rows = bench::MakeRows(Count);
    GroupedResult r;
    // The best of two runs of the timed part alone.
    auto load = [&](int Levels, double& Time, bool Regroup) {
        Time = 1e300;
        for (int run = 0; run < 2; ++run) {
            bench::Table table;
            table.Fill(rows);
            table.T->First();
            Grid grid;
            grid.Source->SetDataSet(table.T);
            auto* type = static_cast<TgxDBGridColumn*>(grid.G->FindColumnByFieldName("LMFileType"));
            auto* extension = static_cast<TgxDBGridColumn*>(grid.G->FindColumnByFieldName("OriginalExtension"));
            for (TgxDBGridColumn* column : {type, extension}) {
                column->SetSummaryType(cstCount);
                column->SummaryFormat = "(# Files)";
            }
            static_cast<TgxDBGridColumn*>(grid.G->FindColumnByFieldName("Filename"))->SummaryFooterType = cstCount;
            type->SetGroupIndex(0);
            if (Levels > 1) extension->SetGroupIndex(1);
            auto t0 = bench::Clock::now();
            grid.G->SetDataSource(grid.Source);
            if (Regroup) {
                t0 = bench::Clock::now();
                extension->SetGroupIndex(1);
            }
            grid.G->Update();
            Time = std::min(Time, bench::Ms(t0, bench::Clock::now()));
            if (grid.G->GetRecordCount() != Count)
                std::fprintf(stderr, "grouped %d of %d\n", grid.G->GetRecordCount(), Count);
        }
    };
    load(1, r.One, false);
    load(2, r.Two, false);
    load(1, r.Regroup, true);
    return r;
}


// ---- the drawn column kinds ---------------------------------------------------------------------------

constexpr int PageRows = 40;
constexpr int KindsRowHeight = 66;

// A grid of drawn cells over Count records. The records of the top and the end pages hold
// pictures; the others none.
class KindsGrid {
public:
    explicit KindsGrid(int Count) {
        auto* table = new TgxMemData(&FOwner);
        auto add = [&](TField* Field, const char* Name) {
            Field->SetFieldName(Name);
            Field->SetDataSet(table);
            return Field;
        };
        add(new TAutoIncField(&FOwner), "KeyID");
        TField* name = add(new TStringField(&FOwner), "Name");
        TField* flag = add(new TBooleanField(&FOwner), "Flag");
        TField* kind = add(new TIntegerField(&FOwner), "Kind");
        TField* notes = add(new TMemoField(&FOwner), "Notes");
        TField* picture = add(new TGraphicField(&FOwner), "Picture");
        TBitmap sample;
        sample.SetSize(64, 64);
        sample.GetCanvas()->GetBrush()->SetColor(clBlue);
        sample.GetCanvas()->FillRect(TRect{0, 0, 64, 64});
        table->Open();
        for (int i = 0; i < Count; ++i) {
            table->Append();
            name->SetAsString("Row " + std::to_string(i));
            if (i % 3 != 2) flag->SetAsBoolean(i % 3 == 0);
            kind->SetAsInteger(i % 3);
            if (i % 2) notes->SetAsString("note");
            if (i < PageRows || i >= Count - PageRows) picture->Assign(&sample);
            table->Post();
        }
        table->First();
        FImages.SetWidth(16);
        FImages.SetHeight(16);
        TBitmap red;
        red.SetSize(16, 16);
        red.GetCanvas()->GetBrush()->SetColor(clRed);
        red.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        for (int i = 0; i < 3; ++i) FImages.Add(&red, nullptr);

        FForm = new TForm(nullptr);
        auto* source = new TDataSource(FForm);
        source->SetDataSet(table);
        FGrid = new TgxDBGrid(FForm);
        FForm->SetBounds(0, 0, 600, PageRows * KindsRowHeight + 40);
        FGrid->SetParent(FForm);
        FGrid->SetAlign(alClient);
        FGrid->SetOptions({egoLoadAllRecords, egoCanNavigation, egoUseLocate});
        auto column = [&](TClass Class, const char* Field) {
            auto* c = static_cast<TgxDBTreeListColumn*>(FGrid->CreateColumn(Class, FForm));
            c->SetFieldName(Field);
            return c;
        };
        column(TgxDBGridColumn::StaticClass(), "Name");
        column(TgxDBGridCheckColumn::StaticClass(), "Flag");
        FImage = static_cast<TgxDBGridImageColumn*>(column(TgxDBGridImageColumn::StaticClass(), "Kind"));
        FImage->SetImages(&FImages);
        for (const char* v : {"0", "1", "2"}) FImage->GetValues()->Add(v);
        for (const char* d : {"Kind 0", "Kind 1", "Kind 2"}) FImage->GetDescriptions()->Add(d);
        FImage->SetShowDescription(true);
        column(TgxDBGridBlobColumn::StaticClass(), "Notes");
        column(TgxDBGridGraphicColumn::StaticClass(), "Picture")->SetWidth(80);
        FGrid->SetDefaultRowHeight(KindsRowHeight);
        FGrid->SetKeyField("KeyID");
        uitest::ShowForm(FForm);
        FGrid->SetDataSource(source);
        FGrid->Update();
        if (FGrid->GetAbsoluteCount() != Count)
            std::fprintf(stderr, "kinds loaded %d of %d\n", FGrid->GetAbsoluteCount(), Count);
    }
    ~KindsGrid() {
        FImage->SetImages(nullptr);
        FForm->Free();
        uitest::ProcessEvents();
    }

    // Scrolls to the top or the end page, shown as a scroll shows it, then times one repaint of it.
    double PageMs(bool End) {
        FGrid->Perform(WM_VSCROLL, End ? SB_BOTTOM : SB_TOP, 0);
        FGrid->Update();
        return bench::Best(1, [&] {
            FGrid->Invalidate();
            FGrid->Update();
        });
    }

private:
    TComponent FOwner{nullptr};
    TImageList FImages{nullptr};
    TForm* FForm = nullptr;
    TgxDBGrid* FGrid = nullptr;
    TgxDBGridImageColumn* FImage = nullptr;
};

// The top and the end page of each grid repainted Runs times, the grids taking turns so that
// both sizes meet the machine in the same state; per grid the best time of each page, added.
std::vector<double> KindsPageMs(const std::vector<KindsGrid*>& Grids, int Runs) {
    std::vector<double> top(Grids.size(), 1e300), end(Grids.size(), 1e300);
    for (int run = 0; run < Runs; ++run)
        for (size_t i = 0; i < Grids.size(); ++i) {
            top[i] = std::min(top[i], Grids[i]->PageMs(false));
            end[i] = std::min(end[i], Grids[i]->PageMs(true));
        }
    std::vector<double> sums;
    for (size_t i = 0; i < Grids.size(); ++i) sums.push_back(top[i] + end[i]);
    return sums;
}

}  // namespace

int main() {
    uitest::Start();
    Run(1000);  // warm up
    Result small = Run(Small);
    Result large = Run(Large);
    // The loads come after the grids above, so that none is the first to take a heap that size
    // from the system (touching fresh pages costs several times the load itself here), and the
    // two sizes take turns, the best of three each. The ratio is taken of processor time: a
    // page costs the same at both sizes, but on a shared machine the wall time of the longer
    // runs follows the other programs' load; the wall times are printed beside it.
    LoadTime smallLoad, largeLoad;
    {
        const std::vector<bench::Row> smallRows = bench::MakeRows(Small), largeRows = bench::MakeRows(Large);
        for (int run = 0; run < 3; ++run) {
            LoadAndPage(smallRows, smallLoad);
            LoadAndPage(largeRows, largeLoad);
        }
    }
    small.Load = smallLoad.Cpu;
    large.Load = largeLoad.Cpu;
    std::printf("dbgrid_load_and_page wall time: 100000 %.2f ms, 10000 %.2f ms, ratio %.2f\n", largeLoad.Wall,
                smallLoad.Wall, largeLoad.Wall / smallLoad.Wall);
    bool met = Line("load_and_page", large.Load, small.Load, 12);
    met &= Line("find_1000_keys", large.Find, small.Find, 2);
    met &= Line("locate_1000", large.Locate, small.Locate, 12);
    const double ratio = large.BytesPerRecord / large.PeerBytesPerRecord;
    std::printf(
        "dbgrid_memory_per_record_100000: ours %.0f bytes, QStandardItemModel %.0f bytes, ratio %.2f (at most "
        "1.5) %s\n",
        large.BytesPerRecord, large.PeerBytesPerRecord, ratio, ratio <= 1.5 ? "met" : "NOT met");
    met &= ratio <= 1.5;
    RunGrouped(1000);  // warm up
    const GroupedResult groupedSmall = RunGrouped(Small);
    const GroupedResult groupedLarge = RunGrouped(Large);
    met &= Line("grouped_load_1_column", groupedLarge.One, groupedSmall.One, 13);
    met &= Line("grouped_load_2_columns", groupedLarge.Two, groupedSmall.Two, 13);
    met &= Line("smart_regroup", groupedLarge.Regroup, groupedSmall.Regroup, 13);
    double kindsSmall = 0, kindsLarge = 0;
    {
        KindsGrid warm(1000);
        KindsPageMs({&warm}, 2);
    }
    {
        KindsGrid small(Small), large(Large);
        const std::vector<double> times = KindsPageMs({&small, &large}, 5);
        kindsSmall = times[0];
        kindsLarge = times[1];
    }
    met &= Line("kinds_page", kindsLarge, kindsSmall, 1.2);
    const double peer = lumora_bench::QtTreeViewPageMs(Large, PageRows, 5);
    const double kindsRatio = kindsLarge / peer;
    std::printf("dbgrid_kinds_page_qtreeview: ours %.2f ms, QTreeView %.2f ms, ratio %.2f (at most 3) %s\n",
                kindsLarge, peer, kindsRatio, kindsRatio <= 3 ? "met" : "NOT met");
    met &= kindsRatio <= 3;
    return met ? 0 : 1;
}
