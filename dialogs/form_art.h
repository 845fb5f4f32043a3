#pragma once
// Pictures of the small forms, drawn with the canvas (our own artwork).

class TBitmap;

// A 32 x 32 information sign: a blue disc with a white "i", on the face colour of dialogs.
void DrawInformationPicture(TBitmap* Bitmap);
// A 32 x 32 light bulb (the tip of the day).
void DrawTipPicture(TBitmap* Bitmap);
// A 16 x 16 arrow pointing up or down, on the see-through olive of button glyphs.
void DrawArrowGlyph(TBitmap* Bitmap, bool Up);
// The 24 x 24 picture of feature Index (0 to 10) of the getting-started form; each feature has
// its own colour and mark.
void DrawFeatureGlyph(TBitmap* Bitmap, int Index);
inline constexpr int FeatureGlyphCount = 11;
// A 32 x 32 key: a golden bow and blade with two teeth, on the face colour of dialogs.
void DrawPasswordPicture(TBitmap* Bitmap);
