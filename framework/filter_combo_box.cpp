/*
 * Fills a drop-down list from a filter text of alternating descriptions and masks, keeping each
 * mask in FMasks at the same index as its item, so the selected index finds its mask.
 */
#include "framework/list_controls.h"

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
    SetStyle(csDropDownList);
}

void TFilterComboBox::SetFilter(const std::string& Value) {
    FFilter = Value;
    FMasks.clear();
    TStrings* items = GetItems();
    items->BeginUpdate();
    items->Clear();
    // Pairs of description and mask; a description without its mask is left out.
    size_t start = 0;
    // Example: "Text|*.txt|All|*" gives the items "Text" and "All" with the masks "*.txt" and "*";
    // the last mask runs to the end of the text.
    while (start < Value.size()) {
        const size_t bar = Value.find('|', start);
        if (bar == std::string::npos) break;
        size_t end = Value.find('|', bar + 1);
        if (end == std::string::npos) end = Value.size();
        items->Add(Value.substr(start, bar - start));
        FMasks.push_back(Value.substr(bar + 1, end - bar - 1));
        start = end + 1;
    }
    items->EndUpdate();
    SetItemIndex(FMasks.empty() ? -1 : 0);
}

std::string TFilterComboBox::GetMask() const {
    const Integer index = GetItemIndex();
    return index >= 0 && index < Integer(FMasks.size()) ? FMasks[size_t(index)] : std::string();
}
