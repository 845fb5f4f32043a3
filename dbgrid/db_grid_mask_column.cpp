/*
 * Registers the two mask column classes for streaming the first time either column is built or
 * RegisterMaskColumnClasses runs. It keeps a column's assigned edit mask apart from its field's
 * own. It also lets the in-place mask editor take the edited column's mask over the container's.
 */
#include "dbgrid/db_grid_mask_column.h"

#include "framework/component.h"

namespace {

bool MaskColumnsRegistered() {
    // The lambda initialises a function-local static, so the registration runs on the first call
    // only. Later calls just return the stored flag.
    static const bool done = [] {
        RegisterClasses({TgxDBTreeListMaskColumn::StaticClass(), TgxDBGridMaskColumn::StaticClass()});
        return true;
    }();
    return done;
}

}  // namespace

void RegisterMaskColumnClasses() {
    MaskColumnsRegistered();
}

void TgxDBColumnEditMask::SetEditMask(const std::string& Value) {
    // Setting the mask already in effect, even the field's own, leaves the column unassigned, so
    // it keeps following its field.
    if (Value == GetEditMask()) return;
    FEditMask = Value;
    FAssigned = true;
}

void TgxDBColumnEditMask::RestoreEditMask() {
    FEditMask = FieldEditMask();
    FAssigned = false;
}

TgxDBTreeListMaskColumn::TgxDBTreeListMaskColumn(TComponent* AOwner) : TgxDBTreeListMaskColumnBase(AOwner) {
    MaskColumnsRegistered();
}

TgxDBGridMaskColumn::TgxDBGridMaskColumn(TComponent* AOwner) : TgxDBGridMaskColumnBase(AOwner) {
    MaskColumnsRegistered();
}

void TgxInplaceDBTreeListMaskEdit::GetMaskFromContainer(std::string& Mask) {
    TgxInplaceMaskEdit::GetMaskFromContainer(Mask);
    auto* list = dynamic_cast<TCustomgxTreeListControl*>(GetContainer());
    // The edited column is a visible index and is turned into an absolute one. With no list, or no
    // edited column, the index is -1 and the container's mask stays.
    const Integer column = list && list->GetEditedColumn() >= 0 ? list->VisibleToAbsoluteIndex(list->GetEditedColumn()) : -1;
    if (column < 0 || column >= list->GetColumnCount()) return;
    auto* mask = dynamic_cast<TgxDBColumnEditMask*>(list->GetColumn(column));
    if (mask && !mask->GetEditMask().empty()) Mask = mask->GetEditMask();
}
