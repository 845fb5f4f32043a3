#pragma once
// The collapsible header: `TXHeaderPanel` is a title bar drawn as a colour gradient (an
// imaging/gradient_bar.h bar, dark blue to light blue) with a title and a glyph on the right.
// Clicking the glyph collapses the associated page control to the header's height (hiding the
// page tabs not named in IgnoreTabs) or expands it to the height it had before (200 the first
// time). While it works on a TExtPageControl, that control's updates are held.

#include <functional>
#include <string>

#include "framework/std_controls.h"

class TImgGradientBar;
class TPageControl;

using TNotifyChangeHeight =
    std::function<void(TObject* Sender, bool IsCollapsed, Integer& OldHeight, Integer& NewHeight)>;

class TXHeaderPanel : public TPanel {
    LUMORA_CLASS(TXHeaderPanel, TPanel)
public:
    // Expanded, with the hint "Click here to collapse the display".
    explicit TXHeaderPanel(TComponent* AOwner);
    ~TXHeaderPanel() override;

    TBitmap* GetCollapsedBitmap() const { return FCollapsedBitmap; }
    void SetCollapsedBitmap(TBitmap* Value);
    TBitmap* GetExpandedBitmap() const { return FExpandedBitmap; }
    void SetExpandedBitmap(TBitmap* Value);
    // The label's text; a new title is shortened to the label's width less 30 pixels as a path
    // is, trimmed, and shown after two blanks.
    std::string GetTitle() const;
    void SetTitle(const std::string& Value);
    // Names of pages whose tabs stay as they are (a page counts when its name occurs in it).
    const std::string& GetIgnoreTabs() const { return FIgnoreTabs; }
    void SetIgnoreTabs(const std::string& Value) { FIgnoreTabs = Value; }
    TControl* GetHeightChangeControl() const { return FHeightChangeControl; }
    void SetHeightChangeControl(TControl* Value) { FHeightChangeControl = Value; }
    TPageControl* GetAssociatedPagecontrol() const { return FAssociatedPagecontrol; }
    void SetAssociatedPagecontrol(TPageControl* Value);
    bool GetCollapsed() const { return FCollapsed; }
    void SetCollapsed(bool Value);
    // Shows the glyph of the state (when it has one) and brings the title forward.
    void UpdateGlyph();

    TImgGradientBar* GetTitleBar() const { return FTitleBar; }
    TImage* GetGlyphImage() const { return FGlyph; }
    TLabel* GetTitleLabel() const { return FTitleLabel; }

    TNotifyChangeHeight OnChangeHeight;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TBitmap* FCollapsedBitmap;
    TBitmap* FExpandedBitmap;
    std::string FIgnoreTabs;
    TControl* FHeightChangeControl = nullptr;
    TPageControl* FAssociatedPagecontrol = nullptr;
    bool FCollapsed = true;
    Integer FRememberedHeight = 0;
    TImgGradientBar* FTitleBar;
    TImage* FGlyph;
    TLabel* FTitleLabel;
};
