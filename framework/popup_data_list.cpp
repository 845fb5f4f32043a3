/*
 * Fills a popup list box from a dataset through a data link. Setting the source, the key field or
 * the list field checks that the fields exist and then reloads. Each reload walks the dataset from
 * its first row, adding the shown field's display text as an item and the key field's value to
 * FKeys at the same index. The selection is kept as a key value (FKeyValue) rather than as an
 * index, so after every reload SetKeyValue finds the row again and scrolls it into view. The
 * link's Loading flag keeps change notices that arrive during the walk from starting a nested
 * reload.
 */
#include "framework/popup_data_list.h"

#include <algorithm>

#include "framework/dataset.h"
#include "framework/exceptions.h"
#include "framework/string_list.h"
#include "framework/windows_gdi.h"

// The list's link to its dataset: the rows are read again whenever the dataset changes.
class TPopupDataListLink : public TDataLink {
public:
    explicit TPopupDataListLink(TPopupDataList* List) : FList(List) {}
    bool Loading = false;

protected:
    void ActiveChanged() override { Reload(); }
    void DataSetChanged() override { Reload(); }
    void LayoutChanged() override { Reload(); }

private:
    void Reload() {
        // Skips the reload while LoadRows is itself moving through the rows; otherwise a notice
        // arriving then would clear and refill the items from inside the reload.
        if (!Loading) FList->LoadRows();
    }
    TPopupDataList* FList;
};

// The list starts hidden and outside the tab order.
TPopupDataList::TPopupDataList(TComponent* AOwner) : TCustomListBox(AOwner), FLink(new TPopupDataListLink(this)) {
    SetVisible(false);
    SetTabStop(false);
}

TPopupDataList::~TPopupDataList() {
    FLink->SetDataSource(nullptr);
    delete FLink;
}

TDataSource* TPopupDataList::GetListSource() const {
    return FLink->GetDataSource();
}

void TPopupDataList::SetListSource(TDataSource* Value) {
    FLink->SetDataSource(Value);
    // The check comes before the load: a missing field raises from CheckFields, which has already
    // unbound the list, so this LoadRows is not reached.
    CheckFields();
    LoadRows();
}

void TPopupDataList::SetKeyField(const std::string& Value) {
    FKeyField = Value;
    CheckFields();
    LoadRows();
}

void TPopupDataList::SetListField(const std::string& Value) {
    FListField = Value;
    CheckFields();
    LoadRows();
}

// There is no field check here: an index outside the named fields falls back to the first name in
// ShownFieldName.
void TPopupDataList::SetListFieldIndex(Integer Value) {
    FListFieldIndex = Value;
    LoadRows();
}

void TPopupDataList::SetRowCount(Integer Value) {
    // Values below 1 become 1 (0 or -3 both give one row), so the height never shrinks to the
    // frame alone.
    FRowCount = std::max<Integer>(Value, 1);
    FitHeight();
}

void TPopupDataList::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // Flat changes the extended style chosen in CreateParams, and that only takes effect when the
    // window is made again.
    if (HandleAllocated()) RecreateWnd();
    FitHeight();
}

void TPopupDataList::Unbind() {
    FLink->SetDataSource(nullptr);
    FKeyField.clear();
    FListField.clear();
    // With no source, LoadRows leaves the list empty and the selection at -1.
    LoadRows();
}

// Splits ListField at ';' and skips empty pieces, so "Name;;City" gives Name and City.
// ListFieldIndex 1 picks City, while -1 or 5 fall back to Name. An empty ListField, or one of ';'
// only, shows the key field itself.
std::string TPopupDataList::ShownFieldName() const {
    TStringList names;
    std::string name;
    for (char c : FListField + ";") {
        if (c == ';') {
            if (!name.empty()) names.Add(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (names.GetCount() == 0) return FKeyField;
    const Integer index = FListFieldIndex >= 0 && FListFieldIndex < names.GetCount() ? FListFieldIndex : 0;
    return names.Get(index);
}

void TPopupDataList::CheckFields() {
    TDataSet* dataSet = FLink->GetDataSet();
    // Only an open dataset is checked. Otherwise a missing field only shows up as an empty list,
    // because LoadRows looks fields up with FindField.
    if (!dataSet || !dataSet->GetActive()) return;
    try {
        if (!FKeyField.empty()) dataSet->FieldByName(FKeyField);
        if (!FListField.empty()) dataSet->FieldByName(ShownFieldName());
    } catch (...) {
        Unbind();
        throw;
    }
}

void TPopupDataList::LoadRows() {
    GetItems()->Clear();
    FKeys.clear();
    TDataSet* dataSet = FLink->GetDataSet();
    // The shown field is looked up only when the key field exists, so both are needed; with either
    // missing the items stay empty.
    TField* key = dataSet && dataSet->GetActive() ? dataSet->FindField(FKeyField) : nullptr;
    TField* shown = key ? dataSet->FindField(ShownFieldName()) : nullptr;
    if (shown) {
        FLink->Loading = true;
        dataSet->DisableControls();
        try {
            // Remembers the current row so that the walk from First to EOF does not leave the
            // dataset on its last row; an empty bookmark is not restored.
            const TBookmarkStr at = dataSet->GetBookmarkStr();
            for (dataSet->First(); !dataSet->GetEOF(); dataSet->Next()) {
                GetItems()->Add(shown->GetDisplayText());
                FKeys.push_back(key->GetAsVariant());
            }
            if (!at.empty()) dataSet->SetBookmarkStr(at);
        } catch (...) {
            dataSet->EnableControls();
            FLink->Loading = false;
            throw;
        }
        dataSet->EnableControls();
        FLink->Loading = false;
    }
    // Selects the stored key again among the new rows, or no row if that key is gone.
    SetKeyValue(FKeyValue);
    FitHeight();
}

Variant TPopupDataList::GetKeyValue() const {
    const Integer index = GetItemIndex();
    // Indexes out of range, including -1 for no selection, give Null.
    return index >= 0 && index < Integer(FKeys.size()) ? FKeys[size_t(index)] : Variant::Null();
}

void TPopupDataList::SetKeyValue(const Variant& Value) {
    FKeyValue = Value;
    Integer found = -1;
    // Null never matches, not even a Null key in the rows; when keys repeat, the first equal key
    // wins.
    if (!Value.IsNull())
        for (size_t i = 0; i < FKeys.size() && found < 0; ++i)
            if (!FKeys[i].IsNull() && VariantCompare(FKeys[i], Value) == 0) found = Integer(i);
    SetItemIndex(found);
    // Scrolls only when the row lies outside the RowCount rows shown from the top. With top 0 and
    // RowCount 7, row 9 becomes the top row, while row 4 leaves the scroll unchanged.
    if (found >= 0 && (found < GetTopIndex() || found >= GetTopIndex() + FRowCount)) SetTopIndex(found);
}

void TPopupDataList::FitHeight() {
    // The frame is the outer height minus the client height, and a negative difference counts as
    // 0. With RowCount 7, item height 16 and frame 4, the height is 7*16+4 = 116.
    const Integer frame = GetHeight() - GetClientHeight();
    SetHeight(FRowCount * GetItemHeight() + std::max<Integer>(frame, 0));
}

void TPopupDataList::CreateParams(TCreateParams& Params) {
    TCustomListBox::CreateParams(Params);
    // Turns the child list box into a top-level popup with a thin border and drops the dialog
    // frame.
    Params.Style = (Params.Style & ~(WS_CHILD | WS_DLGFRAME)) | WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER;
    // The tool window style keeps it off the taskbar, topmost keeps it above other windows, and
    // no-activate leaves focus where it was. The sunken client edge is added only when the list is
    // not flat.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | (FFlat ? 0 : WS_EX_CLIENTEDGE);
    // The owning window is the owner only when that owner is a windowed control; otherwise
    // dynamic_cast gives nullptr.
    Params.WndParent = dynamic_cast<TWinControl*>(GetOwner());
    // A popup list, gone at the next click elsewhere.
    Params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupDataList::WMMouseActivate(TMessage& Message) {
    // A click on the list does not activate it, so the window that had focus keeps it while a row
    // is picked.
    Message.Result = MA_NOACTIVATE;
}

void TPopupDataList::WMClose(TMessage&) {
    // Closing only hides the window; the list and its rows remain, ready to be shown again.
    ShowWindow(this, SW_HIDE);
}
