/*
 * Builds a collapsible header from a gradient title bar that holds a right-aligned glyph image and
 * a title label; the panel's own font is set to match the label's. Clicking the glyph flips
 * SetCollapsed. SetCollapsed swaps the glyph, resizes the associated page control and hides or
 * shows its tabs. Each change records the height the page control had before it. The page control
 * is tracked through free notification, so a destroyed one is dropped before SetCollapsed can use
 * it.
 */
#include "components/x_header_panel.h"

#include "catalogue/lm_types.h"
#include "components/ext_page_control.h"
#include "framework/comctrls.h"
#include "framework/sysutils.h"
#include "imaging/gradient_bar.h"

TXHeaderPanel::TXHeaderPanel(TComponent* AOwner)
    : TPanel(AOwner), FCollapsedBitmap(new TBitmap), FExpandedBitmap(new TBitmap) {
    SetCaption("");
    SetBevelOuter(bvNone);
    SetHeight(24);
    FTitleBar = new TImgGradientBar(this);
    FTitleBar->SetParent(this);
    FTitleBar->SetAlign(alClient);
    FTitleBar->SetDirection(gdHorizontal);
    FTitleBar->SetBeginColor(TColor(0x510000));
    FTitleBar->SetEndColor(TColor(0xFF7979));
    FTitleBar->SetMouseInteract({});

    FGlyph = new TImage(this);
    FGlyph->SetParent(FTitleBar);
    FGlyph->SetAlign(alRight);
    FGlyph->SetAutoSize(true);
    FGlyph->SetTransparent(true);
    FGlyph->SetCenter(true);
    FGlyph->SetShowHint(true);
    // The click toggles the state, so the same glyph both collapses and expands.
    FGlyph->OnClick = [this](TObject*) { SetCollapsed(!FCollapsed); };

    FTitleLabel = new TLabel(this);
    FTitleLabel->SetParent(FTitleBar);
    FTitleLabel->SetAlign(alClient);
    FTitleLabel->SetLayout(tlCenter);
    FTitleLabel->SetTransparent(true);
    FTitleLabel->GetFont()->SetSize(12);
    FTitleLabel->GetFont()->SetStyle({fsBold});
    FTitleLabel->GetFont()->SetColor(clWhite);
    GetFont()->SetSize(12);
    GetFont()->SetStyle({fsBold});
    GetFont()->SetColor(clWhite);
    // Starts collapsed and toggles once: a new header is expanded.
    SetCollapsed(false);
}

TXHeaderPanel::~TXHeaderPanel() {
    // The two bitmaps are created in the initializer list with no owner, so the destructor frees
    // them. The title bar, glyph and label are created with the panel as owner.
    FExpandedBitmap->Free();
    FCollapsedBitmap->Free();
}

void TXHeaderPanel::SetCollapsedBitmap(TBitmap* Value) {
    FCollapsedBitmap->Assign(Value);
    FCollapsedBitmap->Dormant();
    // Refreshing at once shows the new image right away when it belongs to the current state.
    UpdateGlyph();
}

void TXHeaderPanel::SetExpandedBitmap(TBitmap* Value) {
    FExpandedBitmap->Assign(Value);
    FExpandedBitmap->Dormant();
    UpdateGlyph();
}

std::string TXHeaderPanel::GetTitle() const {
    return FTitleLabel->GetCaption();
}

void TXHeaderPanel::SetTitle(const std::string& Value) {
    // The label's width is read at the time of the call, so a title set before the label is laid
    // out is compacted to the width the label has then.
    const std::string shown = CompactPathToWidth(FTitleLabel, Value, FTitleLabel->GetWidth() - 30);
    FTitleLabel->SetCaption("  " + Trim(shown));
}

void TXHeaderPanel::SetAssociatedPagecontrol(TPageControl* Value) {
    // The old control is unregistered before the pointer changes and the new one is registered, so
    // Notification clears exactly the control now held when it is destroyed.
    if (FAssociatedPagecontrol) FAssociatedPagecontrol->RemoveFreeNotification(this);
    FAssociatedPagecontrol = Value;
    if (Value) Value->FreeNotification(this);
}

void TXHeaderPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TPanel::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FAssociatedPagecontrol) FAssociatedPagecontrol = nullptr;
    if (AComponent == FHeightChangeControl) FHeightChangeControl = nullptr;
}

void TXHeaderPanel::UpdateGlyph() {
    TBitmap* glyph = FCollapsed ? FCollapsedBitmap : FExpandedBitmap;
    // An empty bitmap leaves the previous picture in place, so with no collapsed bitmap the
    // expanded glyph keeps showing.
    if (!glyph->GetEmpty()) FGlyph->GetPicture()->SetBitmap(glyph);
    FTitleLabel->BringToFront();
}

void TXHeaderPanel::SetCollapsed(bool Value) {
    // A repeated value returns early. The constructor's SetCollapsed(false) only does its work
    // because FCollapsed starts out true.
    if (Value == FCollapsed) return;
    FCollapsed = Value;
    UpdateGlyph();
    TPageControl* pc = FAssociatedPagecontrol;
    // Only a TExtPageControl can hold its updates; a plain page control is changed step by step.
    auto* ext = dynamic_cast<TExtPageControl*>(pc);
    if (ext) ext->BeginUpdate();
    // The catch ends the update hold before rethrowing, so a failing handler or resize never
    // leaves the page control held.
    try {
        Integer target;
        if (Value) {
            FGlyph->SetHint("Click here to expand the display");
            // Only the header stays in view.
            target = GetHeight();
            // Adds the screen distance from the page control's client origin down to the panel's,
            // plus 3. Example: header 24 high, panel at screen y 100, page control at y 80 gives
            // 24 + 20 + 3 = 47.
            if (pc) target += ClientToScreen({0, 0}).Y - pc->ClientToScreen({0, 0}).Y + 3;
        } else {
            FGlyph->SetHint("Click here to collapse the display");
            target = FRememberedHeight > 0 ? FRememberedHeight : 200;
        }
        if (pc) {
            Integer old = pc->GetHeight();
            // The height being left is stored before the change; the next expand restores the
            // height stored by the collapse.
            FRememberedHeight = old;
            // old and target are passed by reference, so the handler can change target before it
            // is applied below.
            if (OnChangeHeight) OnChangeHeight(this, Value, old, target);
            if (Value) {
                pc->SetHeight(target);
                pc->GetConstraints()->SetMaxHeight(target);
            } else {
                // On expand the cap is lifted before the height grows; setting the height first
                // would be held at the collapsed cap.
                pc->GetConstraints()->SetMaxHeight(0);
                pc->SetHeight(target);
            }
            // The active page is saved and set again after the tab visibility loop, so it stays
            // the active page.
            TTabSheet* active = pc->GetActivePage();
            for (Integer i = 0; i < pc->GetPageCount(); ++i) {
                TTabSheet* page = pc->GetPage(i);
                if (!FIgnoreTabs.empty() && FIgnoreTabs.find(page->GetName()) != std::string::npos) continue;
                page->SetTabVisible(!Value);
            }
            if (active) pc->SetActivePage(active);
        }
    } catch (...) {
        if (ext) ext->EndUpdate();
        throw;
    }
    if (ext) ext->EndUpdate();
}
