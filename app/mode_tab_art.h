#pragma once
// The glyphs of the browse-mode tabs and of the collapsible headers (our own artwork, drawn with
// the canvas on a magenta see-through ground), and the look of the mode tabs.

class TBitmap;
class TExtPageControl;
class TXHeaderPanel;

// The three 32 x 32 tab glyphs side by side, in page order: database, bookmarks, folders.
void DrawModeTabGlyphs(TBitmap& Strip);
// The 16 x 16 header glyph: an arrow down (expand) while collapsed, up (collapse) while expanded.
void DrawHeaderGlyph(bool Collapsed, TBitmap& Glyph);

// The mode tabs' look: on the left, each 60 high in a strip 69 across, the glyphs above the
// captions, the active caption bold, the others on grey.
void StyleModeTabs(TExtPageControl* Tabs);
// A header's two glyphs.
void SetHeaderGlyphs(TXHeaderPanel* Header);
