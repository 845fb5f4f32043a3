/*
 * Builds the file grid's columns from one table and hands them to the file list and the thumbnail
 * grid. CreateFileGridColumns makes one column for each ColumnTable row, in table order. It
 * applies the row's name, field, caption, width, visibility and flag bits, then stores the column
 * into TFileGridColumns through the row's member pointer. BindFileGridColumns copies those
 * pointers into the Node fields that TLMFileList2 and TgxThumbGrid2 read values through, so it
 * needs the result of CreateFileGridColumns.
 */
#include "catalogue/file_grid_columns.h"

#include <string>

#include "catalogue/file_list.h"
#include "catalogue/thumb_grid.h"
#include "dbgrid/db_grid.h"

namespace {

struct TColumnRow {
    // The TFileGridColumns field that receives the created column, so one loop fills every named
    // field without a branch per column.
    TgxDBGridColumn* TFileGridColumns::*Member;
    const char* Name;
    const char* Caption;  // "" keeps the field name
    const char* Field;
    bool Visible;
    Integer Width;  // 0 keeps the default
    // A combination of the f... bits below, joined with |.
    unsigned Flags = 0;
    const char* FooterFormat = "";  // with fFooterCount; "" keeps the grid's
};

// What a column may do and shows beyond its text.
enum : unsigned {
    fNoCaption = 1,  // the caption is not drawn
    fFixedWidth = 2,  // the user cannot size it
    fNotCustomisable = 4,  // not offered by the column customizing window
    fNotGroupable = 8,
    fFooterCount = 16,  // the grid's footer counts its files
    fGroupCount = 32,  // its group rows count their files
    fSortedDown = 64,
};

// The format of the Path and LMType footer counts and of every group count.
const char* const FilesCount = "(# Files)";

// Icon, FileType, Attributes and Dimensions all name the OriginalExtension field. The grid's key
// field, KeyID, is not a column here and is set after the loop.
const TColumnRow ColumnTable[] = {
    {&TFileGridColumns::Icon, "FileGridIcon", "Icon", "OriginalExtension", true, 20, fNoCaption | fFixedWidth},
    {&TFileGridColumns::FileID, "FileGridFileID", "", "FileID", false, 0, fNotCustomisable | fNotGroupable},
    {&TFileGridColumns::Filename, "FileGridFilename", "", "Filename", true, 90, fSortedDown},
    {&TFileGridColumns::Path, "FileGridPath", "", "Path", false, 100, fFooterCount, FilesCount},
    {&TFileGridColumns::PathID, "FileGridPathID", "", "PathID", false, 0, fNotCustomisable | fFooterCount},
    {&TFileGridColumns::Size, "FileGridSize", "File Size", "FileSize", true, 70},
    {&TFileGridColumns::LMType, "FileGridLMType", "LM Type", "LMFileType", true, 70, fGroupCount | fFooterCount,
     FilesCount},
    {&TFileGridColumns::FileType, "FileGridFileType", "Type", "OriginalExtension", true, 70, fFooterCount},
    {&TFileGridColumns::Date, "FileGridDate", "File Date", "FileDate", true, 70},
    {&TFileGridColumns::Attributes, "FileGridAttributes", "Attributes", "OriginalExtension", false, 50, fNotGroupable},
    {&TFileGridColumns::Description, "FileGridDescription", "", "Description", false, 120},
    {&TFileGridColumns::StorageMethod, "FileGridStorageMethod", "", "StorageMethod", true, 60},
    {&TFileGridColumns::Dimensions, "FileGridDimensions", "Dimensions", "OriginalExtension", true, 75, fNotGroupable},
};

}  // namespace

TFileGridColumns CreateFileGridColumns(TgxDBGrid* Grid, TComponent* Owner) {
    TFileGridColumns cols;
    for (const TColumnRow& row : ColumnTable) {
        auto* c = static_cast<TgxDBGridColumn*>(Grid->CreateColumn(TgxDBGridColumn::StaticClass(), Owner));
        c->SetName(row.Name);
        c->SetFieldName(row.Field);
        // An empty caption or a zero width leaves the grid's own value, so FileID keeps both its
        // field-name caption and its default width.
        if (*row.Caption) c->SetCaption(row.Caption);
        if (row.Width > 0) c->SetWidth(row.Width);
        c->SetVisible(row.Visible);
        c->SetDisableCaption(row.Flags & fNoCaption);
        c->SetSizing(!(row.Flags & fFixedWidth));
        c->SetDisableCustomizing(row.Flags & fNotCustomisable);
        c->SetDisableGrouping(row.Flags & fNotGroupable);
        // PathID and FileType carry fFooterCount with no format of their own, so they pass "",
        // which the table's note says keeps the grid's format.
        if (row.Flags & fFooterCount) {
            c->SummaryFooterType = cstCount;
            c->SummaryFooterField = row.Field;
            c->SummaryFooterFormat = row.FooterFormat;
        }
        // Only LMType has fGroupCount, so group rows count their files by the LMFileType field,
        // always in the FilesCount format.
        if (row.Flags & fGroupCount) {
            c->SetSummaryType(cstCount);
            c->SummaryField = row.Field;
            c->SummaryFormat = FilesCount;
        }
        if (row.Flags & fSortedDown) c->SetSorted(csDown);
        // For example, the first row stores its column into cols.Icon.
        cols.*row.Member = c;
    }
    // KeyID becomes the value that TLMFileList2 reads back as each node's key. Description becomes
    // the preview line under each row.
    Grid->SetKeyField("KeyID");
    Grid->SetPreviewFieldName("Description");
    Grid->SetShowRowFooter(true);
    Grid->SetShowGrid(false);
    return cols;
}

// Either target may be null, and a null target is skipped. The thumbnail grid gets only name,
// path, size and date. The list's NodeOriginalExtension takes the Icon column, whose field is
// OriginalExtension.
void BindFileGridColumns(const TFileGridColumns& Columns, TLMFileList2* List, TgxThumbGrid2* Thumbs) {
    if (List) {
        List->NodeFilename = Columns.Filename;
        List->NodePath = Columns.Path;
        List->NodeSize = Columns.Size;
        List->NodeDate = Columns.Date;
        List->NodeFileID = Columns.FileID;
        List->NodePathID = Columns.PathID;
        List->NodeLMType = Columns.LMType;
        List->NodeDescription = Columns.Description;
        List->NodeFileType = Columns.FileType;
        List->NodeOriginalExtension = Columns.Icon;
        List->NodeStorageMethod = Columns.StorageMethod;
    }
    if (Thumbs) {
        Thumbs->NodeFilename = Columns.Filename;
        Thumbs->NodePath = Columns.Path;
        Thumbs->NodeSize = Columns.Size;
        Thumbs->NodeDate = Columns.Date;
    }
}
