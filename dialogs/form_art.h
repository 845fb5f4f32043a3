#pragma once
// Pictures of the small forms, drawn with the canvas (our own artwork).

class TBitmap;

// A 32 x 32 information sign: a blue disc with a white "i", on the face colour of dialogs.
void DrawInformationPicture(TBitmap* Bitmap);
// A 32 x 32 key: a golden bow and blade with two teeth, on the face colour of dialogs.
void DrawPasswordPicture(TBitmap* Bitmap);
