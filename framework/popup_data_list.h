#pragma once
// TPopupDataList: a list of the rows of a dataset that drops down below a control, as lookup
// editors show it. Each row shows one field (ListField, or the ListFieldIndex-th of several
// named with ";") and carries the value of KeyField; KeyValue selects the row with that key.
// The rows come through a data link on ListSource and follow the dataset's changes; RowCount
// rows are shown at a time. The window is top-level, owned by its owner's window, never
// activated, with a single line around it when flat and a raised frame with a sunken edge
// otherwise.

#include <string>
#include <vector>

#include "framework/data_source.h"
#include "framework/list_controls.h"
#include "framework/variant.h"

class TPopupDataListLink;

class TPopupDataList : public TCustomListBox {
    LUMORA_CLASS(TPopupDataList, TCustomListBox)
public:
    explicit TPopupDataList(TComponent* AOwner);
    ~TPopupDataList() override;

    TDataSource* GetListSource() const;
    // Binding checks the fields when the dataset is open: a field that is not there raises
    // "Field '<name>' not found" and leaves the list unbound.
    void SetListSource(TDataSource* Value);
    const std::string& GetKeyField() const { return FKeyField; }
    void SetKeyField(const std::string& Value);
    const std::string& GetListField() const { return FListField; }
    void SetListField(const std::string& Value);
    Integer GetListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(Integer Value);
    // The key of the selected row (Null without one); setting selects the row with that key.
    Variant GetKeyValue() const;
    void SetKeyValue(const Variant& Value);
    Integer GetRowCount() const { return FRowCount; }
    // The height follows: RowCount rows and the frame.
    void SetRowCount(Integer Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    // Drops ListSource, KeyField and ListField at once.
    void Unbind();
    // Reads the rows again from the dataset.
    void LoadRows();

    bool CanFocus() override { return false; }

protected:
    void CreateParams(TCreateParams& Params) override;
    bool DrawsFocused() override { return true; }
    void WMMouseActivate(TMessage& Message) override;
    void WMClose(TMessage& Message) override;

private:
    friend class TPopupDataListLink;
    // The field the rows show.
    std::string ShownFieldName() const;
    void CheckFields();
    void FitHeight();

    TPopupDataListLink* FLink;
    std::string FKeyField, FListField;
    Integer FListFieldIndex = 0;
    Integer FRowCount = 7;
    bool FFlat = false;
    std::vector<Variant> FKeys;
    Variant FKeyValue = Variant::Null();
};
