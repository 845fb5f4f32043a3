#pragma once
// The owner-drawn page control: `TExtPageControl` is the framework's page control drawing its
// own tabs, with colours and fonts for the active and the other tabs, a strip of glyphs beside
// or above the captions (`TExtGlyphs`), hot tracking (`TExtHottrack`), a hint per tab, tabs on any
// side (or as buttons on top), an initial page, pages that can be disabled (embossed tabs that
// cannot be chosen), events that draw tabs and the background, and hold counters that keep it
// from painting and firing OnChange while several changes are made.
//
// TabHeight and TabWidth are the tab's extent across and along its row as seen with tabs on top:
// with tabs on the left or right, TabHeight is each tab's length down the side and TabWidth the
// strip's thickness.

#include <functional>
#include <string>

#include "framework/comctrls.h"
#include "framework/image_list.h"
#include "framework/std_controls.h"

enum TExtTabPosition { tabPosLeft, tabPosRight, tabPosTop, tabPosBottom };
enum TExtTabStyle { tabStDefault, tabStButton };
enum TExtGlyphPosition { glPosLeft, glPosTop };

class TExtPageControl;

using TExtNbDrawTabEvent = std::function<void(TWinControl* Control, Integer Index, bool ActiveTab, const TRect& RectFg,
                                              const TRect& RectBg, TOwnerDrawState State)>;
using TExtDrawBkgndInside = std::function<void(TWinControl* Control, HDC DC, Integer CurrPage, const TRect& RectBg)>;
using TExtDrawBkgndOutside = std::function<void(TWinControl* Control, HDC DC, HRGN RgnBg)>;

LUMORA_DECLARE_EXCEPTION(EExtPageInvalidCall, Exception)

// The glyph strip: NumGlyphs pictures side by side, TransparentColor see-through.
class TExtGlyphs : public TPersistent {
    LUMORA_CLASS(TExtGlyphs, TPersistent)
public:
    explicit TExtGlyphs(TExtPageControl* Control);
    ~TExtGlyphs() override;

    TBitmap* GetGlyph() const { return FGlyph; }
    void SetGlyph(TBitmap* Value);
    Word GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(Word Value);
    TExtGlyphPosition GetPosition() const { return FPosition; }
    void SetPosition(TExtGlyphPosition Value);
    Integer GetSpacing() const { return FSpacing; }
    void SetSpacing(Integer Value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value);
    // The pictures cut from the strip (empty without glyphs).
    TImageList* GetImages() const { return FImages; }

private:
    void Rebuild();
    TExtPageControl* FControl;
    TBitmap* FGlyph;
    TImageList* FImages;
    Word FNumGlyphs = 0;
    TExtGlyphPosition FPosition = glPosLeft;
    Integer FSpacing = 5;
    TColor FTransparentColor = TColor(0xFF00FF);
};

// The font colours of the tab under the mouse (clNone: unchanged).
class TExtHottrack : public TPersistent {
    LUMORA_CLASS(TExtHottrack, TPersistent)
public:
    explicit TExtHottrack(TExtPageControl* Control) : FControl(Control) {}
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TColor GetTabActiveColor() const { return FTabActiveColor; }
    void SetTabActiveColor(TColor Value);
    TColor GetTabInactiveColor() const { return FTabInactiveColor; }
    void SetTabInactiveColor(TColor Value);
    // The tab under the mouse, -1 for none.
    Integer GetHotTab() const { return FHotTab; }

private:
    friend class TExtPageControl;
    TExtPageControl* FControl;
    bool FEnabled = false;
    TColor FTabActiveColor = clHighlight;
    TColor FTabInactiveColor = clHighlight;
    Integer FHotTab = -1;
};

class TExtPageControl : public TPageControl {
    LUMORA_CLASS(TExtPageControl, TPageControl)
public:
    explicit TExtPageControl(TComponent* AOwner);
    ~TExtPageControl() override;
    void Loaded() override;

    // A disabled page is refused; outside loading the switch asks CanChange, aligns the pages and
    // fires OnChange unless updates are held.
    void SetActivePage(TTabSheet* Value);

    TExtHottrack* GetHottrack() const { return FHottrack; }
    TExtGlyphs* GetTabGlyphs() const { return FTabGlyphs; }
    Integer GetInitialPage() const { return FInitialPage; }
    void SetInitialPage(Integer Value) { FInitialPage = Value; }
    TColor GetTabActiveColor() const { return FTabActiveColor; }
    void SetTabActiveColor(TColor Value);
    TColor GetTabInactiveColor() const { return FTabInactiveColor; }
    void SetTabInactiveColor(TColor Value);
    TFont* GetTabActiveFont() const { return FTabActiveFont; }
    TFont* GetTabInactiveFont() const { return FTabInactiveFont; }
    Word GetTabHeight() const { return FExtTabHeight; }
    void SetTabHeight(Word Value);
    Word GetTabWidth() const { return FExtTabWidth; }
    void SetTabWidth(Word Value);
    TStringList* GetTabHints() const { return FTabHints; }
    TExtTabPosition GetTabPosition() const { return FExtTabPosition; }
    void SetTabPosition(TExtTabPosition Value);
    TExtTabStyle GetTabStyle() const { return FExtTabStyle; }
    void SetTabStyle(TExtTabStyle Value);
    bool GetTabWordWrap() const { return FTabWordWrap; }
    void SetTabWordWrap(bool Value);

    // The first page from TabIndex on whose tab index is TabIndex (hidden tabs have none);
    // EExtPageInvalidCall when there is none.
    Integer GetPageIndexByTabIndex(Integer TabIndex);
    // The hold counters: while updates are held nothing is painted and OnChange is not fired;
    // the last EndUpdate repaints.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    Integer GetUpdateCount() const { return FUpdateCount; }
    virtual void DestroyInactivePageHandles();
    virtual void UpdateTabs();
    virtual Integer GetGlyphIndex(Integer PageIndex) { return PageIndex; }
    // The page area: the display area moved 2 pixels out on the tab side and inflated by 4.
    virtual void GetPageAreaRect(TRect& Rect);
    virtual Integer TabIndexAtPoint(TPoint Point);
    virtual void GetTabRect(Integer Index, TRect& Rect);
    virtual void InvalidateTabs();
    // Gives every page the display area (when shown, or when forced), then repaints.
    virtual void AlignPages(bool Force);

    TExtNbDrawTabEvent OnDrawTab;
    TExtDrawBkgndInside OnDrawBkgndInside;
    TExtDrawBkgndOutside OnDrawBkgndOutside;

protected:
    virtual void DrawTabBackground(const TRect& Rect, TColor Color);
    // Draws Text in Rect (shrunk by 2, centred vertically) and answers the top left it drew at.
    virtual TPoint DrawTabText(const std::string& Text, TRect Rect, UINT Alignment, bool Disabled);
    virtual void DrawTab(Integer Index, bool ActiveTab, const TRect& RectFg, const TRect& RectBg,
                         TOwnerDrawState State);
    virtual void DrawItem(Integer Index, bool ActiveTab, const TRect& RectFg, const TRect& RectBg,
                          TOwnerDrawState State);
    // The framework's tab drawing, routed to DrawItem.
    void DrawTab(Integer TabIndex, const TRect& Rect, bool Active) override;
    void Paint() override;
    void Change() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMHintShow(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;

private:
    friend class TExtGlyphs;
    friend class TExtHottrack;
    void GlyphsChanged();
    void ApplyTabSize();
    void SetHotTab(Integer Tab);
    bool PageEnabled(Integer TabIndex) const;
    TRect ItemRect(Integer TabIndex, bool Active);
    void PaintBackground(TCanvas* Canvas);

    TExtHottrack* FHottrack;
    TExtGlyphs* FTabGlyphs;
    TFont* FTabActiveFont;
    TFont* FTabInactiveFont;
    TStringList* FTabHints;
    Integer FInitialPage = -1;
    TColor FTabActiveColor = clBtnFace;
    TColor FTabInactiveColor = TColor(0xA4A0A0);  // RGB(160, 160, 164)
    Word FExtTabHeight = 0;
    Word FExtTabWidth = 0;
    TExtTabPosition FExtTabPosition = tabPosTop;
    TExtTabStyle FExtTabStyle = tabStDefault;
    bool FTabWordWrap = false;
    Integer FEraseCount = 0;
    Integer FUpdateCount = 0;
    std::string FDesignHint;
};
