#pragma once
// The glyphs of the browse-mode tabs and of the collapsible headers (our own artwork, drawn with
// the canvas on a magenta see-through ground).

class TBitmap;

// The three 32 x 32 tab glyphs side by side, in page order: database, bookmarks, folders.
void DrawModeTabGlyphs(TBitmap& Strip);
// The 16 x 16 header glyph: an arrow down (expand) while collapsed, up (collapse) while expanded.
void DrawHeaderGlyph(bool Collapsed, TBitmap& Glyph);
