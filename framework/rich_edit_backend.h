#pragma once
// The seam between the rich edit control (plain C++) and the rich text widget that shows it
// (framework/qt/rich_edit_qt.cpp). Positions are display positions: characters of the text the
// widget shows, where a line break (CR LF in the control) is one character.

#include <string>
#include <vector>

#include "framework/rich_edit.h"

struct TRichEditBackend {
    static void CreateWidget(TRichEdit* Edit, const TCreateParams& Params);
    // Shows the whole document, without any notification: a large one is put together in steps
    // on the program's loop (Filling meanwhile), its beginning shown after the first step
    // (ShowingPart from then on) and the rest appended; a change meanwhile is made in the part
    // shown, or put in by the steps where it reaches past it (the first of them at once), and the
    // steps go on after it; a selection meanwhile is shown once the part shown reaches it.
    static void ShowDocument(TRichEdit* Edit, TRichDocument Doc);
    static bool Filling(TRichEdit* Edit);
    static bool ShowingPart(TRichEdit* Edit);
    // Replaces OldLength characters at Start by Fragment; the paragraphs Fragment spans take its
    // paragraph formats.
    static void Replace(TRichEdit* Edit, Integer Start, Integer OldLength, const TRichDocument& Fragment);
    // The caret goes to the end of the selection.
    static void SetSelection(TRichEdit* Edit, Integer Start, Integer Length);
    static bool GetSelection(TRichEdit* Edit, Integer& Start, Integer& Length);
    // For checks: the display positions where the widget starts a block that continues a paragraph
    // (a long paragraph is shown in pieces), the text the widget itself hands out for its
    // selection (a drag, the X selection), and the same of all it holds.
    static std::vector<Integer> PieceStarts(TRichEdit* Edit);
    static std::string WidgetSelectionText(TRichEdit* Edit);
    static std::string WidgetText(TRichEdit* Edit);
    // For checks: the steps of putting the document shown together that changes took at once since
    // it was set (the others the loop takes), one that put in more than a step's characters (a
    // change the widget made on its own completes the document) counting as many as it put in.
    static int EditSteps(TRichEdit* Edit);
    // For checks: the documents the widget holds (the one it shows, and one put together for it).
    static int DocumentsHeld(TRichEdit* Edit);
    // For checks: the blocks of the document shown that keep their shaped text between layout and
    // painting (all of them in a text of at most 64 Ki characters, none in a longer one).
    static int BlocksKeepingGlyphs(TRichEdit* Edit);
    // For checks: the blocks of the document shown that its layout leaves without lines once it
    // has done all it will (none where the view shows every line).
    static int BlocksLeftUnlaid(TRichEdit* Edit);
    // For checks, before any widget shows text: the characters of a piece (16,384), the widget's
    // other bounds in proportion (a text of more than four pieces is put together in steps).
    static void SetPieceChars(Integer Chars);
    // Whether a paragraph of Text (UTF-8) reads from right to left: its first strong character is
    // of a right-to-left script, as the widget finds each paragraph's direction.
    static bool RightToLeft(const std::string& Text);
};
