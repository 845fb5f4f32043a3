#pragma once
// TRichEdit: the rich edit control. Its text is a memo's (CR LF line breaks, the edit gate for
// every change); beside each character it keeps a character format and beside each paragraph a
// paragraph format, shown by a rich text widget (framework/qt/rich_edit_qt.cpp). SelAttributes
// and Paragraph act on the selection (with nothing selected SelAttributes is the format the next
// typed text takes), DefAttributes on the text without a format of its own. Lines load and save
// RTF (framework/rich_text.h) unless PlainText is set, and plain text in the encoding and line
// breaks it was read with. Formatting passes the edit gate like typing: Modified is set, OnChange
// fires and Undo takes it back.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/edit_controls.h"
#include "framework/rich_text.h"

class TRichEdit;

enum TNumberingStyle { nsNone, nsBullet };
enum TAttributeType { atSelected, atDefaultText };

// Font attributes of the selection or of the default text.
class TTextAttributes : public TPersistent {
    LUMORA_CLASS(TTextAttributes, TPersistent)
public:
    TTextAttributes(TRichEdit* Owner, TAttributeType Type) : FOwner(Owner), FType(Type) {}
    std::string GetName() const;
    void SetName(const std::string& Value);
    // Points.
    Integer GetSize() const;
    void SetSize(Integer Value);
    TFontStyles GetStyle() const;
    void SetStyle(TFontStyles Value);
    // clWindowText for text without a colour of its own.
    TColor GetColor() const;
    void SetColor(TColor Value);

private:
    TRichEdit* FOwner;
    TAttributeType FType;
};

// Paragraph attributes of the paragraphs the selection touches (the caret's one).
class TParaAttributes : public TPersistent {
    LUMORA_CLASS(TParaAttributes, TPersistent)
public:
    explicit TParaAttributes(TRichEdit* Owner) : FOwner(Owner) {}
    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment Value);
    TNumberingStyle GetNumbering() const;
    void SetNumbering(TNumberingStyle Value);

private:
    TRichEdit* FOwner;
};

// The lines of a rich edit: loading and saving read and write RTF or plain text as the control
// says; a file is replaced only once the new one is complete.
class TRichEditStrings : public TMemoStrings {
    LUMORA_CLASS(TRichEditStrings, TMemoStrings)
public:
    explicit TRichEditStrings(TRichEdit* Rich);
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;
    // Raises EFCreateError when the file cannot be written; the old file is then as it was.
    void SaveToFile(const std::string& FileName) const override;

private:
    TRichEdit* FRich;
};

class TRichEdit : public TCustomMemo {
    LUMORA_CLASS(TRichEdit, TCustomMemo)
public:
    explicit TRichEdit(TComponent* AOwner);
    ~TRichEdit() override;

    // True: the text loads and saves as plain text, and formatting shows nothing new.
    bool GetPlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    TRichEditStrings* GetLines() const { return FRichLines; }
    // The characters of the text (a line break counts two).
    Integer GetTextLength();
    Integer GetLineCount() const;
    // Prints the document as one job named Caption on the application's printer: each run in its
    // font, size, style and colour, paragraphs wrapped at the page's width, each in its own
    // direction (a right-to-left one from the right edge) and aligned, bullets before bulleted
    // ones, pages filled from the top. Raises what the printer raises (the job is then aborted).
    void Print(const std::string& Caption);

    TTextAttributes* GetSelAttributes() const { return FSelAttributes; }
    TTextAttributes* GetDefAttributes() const { return FDefAttributes; }
    TParaAttributes* GetParagraph() const { return FParagraph; }

    // The document, or the selection's part of it.
    TRichDocument GetDocument() const;
    TRichDocument GetSelectionDocument();
    // Replaces the whole text (from code: Modified and the undo step are cleared).
    void SetDocument(const TRichDocument& Doc);
    void SetDocument(TRichDocument&& Doc);
    // Loads FileName as Lines->LoadFromFile does. A large file is read and made ready on a worker
    // thread while Waiting runs here, over and over (a turn of the caller's message loop each
    // time), and the control then takes the text in time that does not grow with it; meanwhile
    // the control refuses the user's edits. Waiting answering false abandons the load, as does a
    // change of the text meanwhile: the text stays as it then is, and the answer is false. Raises
    // what LoadFromFile raises.
    bool LoadFromFileWhile(const std::string& FileName, const std::function<bool()>& Waiting);
    // Replaces the selection by Doc through the gate, as a paste does.
    bool InsertDocument(const TRichDocument& Doc, bool User = true);
    // What of the file last loaded the text does not hold, and a save would not write (the
    // names of TRichDocument's Dropped; a rich text that was not RTF but binary data, "content
    // in another format"); empty once the text is set whole again.
    const std::vector<std::string>& GetDroppedContent() const { return FDropped; }
    // How the plain text was stored (a save writes the same).
    TPlainTextEncoding GetPlainEncoding() const { return FEncoding; }
    void SetPlainEncoding(TPlainTextEncoding Value) { FEncoding = Value; }
    // Whether the clipboard holds text or RTF the control can paste.
    bool GetCanPaste();
    // The clipboard format "Rich Text Format".
    static UINT RtfClipboardFormat();
    // The caret's line (EM_LINEFROMCHAR) and the first character of a line (EM_LINEINDEX).
    Integer LineFromChar(Integer Pos);
    Integer LineIndex(Integer Line);

    void ClearUndo() override;

    TNotifyEvent OnSelectionChange;

    // Internal: the widget's selection moved, or text was dropped on it (or an input method
    // committed Text).
    void WidgetSelectionMoved();
    void WidgetDropped(const std::string& Rtf, const std::string& Text);
    // Internal: the model as the widget shows it, between display positions [Start, End), and the
    // display characters of the whole text.
    TRichDocument DisplayDocument(Integer Start, Integer End) const;
    Integer DisplayLength() const { return ToDisplay(Integer(FChars.size())); }

protected:
    friend class TTextAttributes;
    friend class TParaAttributes;
    friend class TRichEditStrings;

    void CreateWindowHandle(const TCreateParams& Params) override;
    void DefaultHandler(TMessage& Message) override;
    void PushText() override;
    void PushSelection() override;
    void PullSelection() override;
    void ResetWidget(const std::u32string& Shown) override;
    bool DoUndo() override;
    void TextReplacing(Integer Start, Integer Length, const std::u32string& Insert) override;
    void TextReset() override;
    void CMFontChanged(TMessage& Message) override;
    bool AcceptUserEdit(Integer Start, Integer Length, const std::u32string& Insert) override;

    // The format of the character at a text position, and the paragraph of a position.
    const TRichCharFormat& FormatAt(Integer Pos) const;
    Integer ParagraphOf(Integer Pos) const;
    // The text range of paragraphs First..Last (without the last one's break).
    void ParagraphRange(Integer First, Integer Last, Integer& Start, Integer& End) const;
    // Changes the character formats of the selection (or the format of the next typed text) and
    // the paragraph formats of the paragraphs it touches.
    void ChangeCharFormat(const std::function<void(TRichCharFormat&)>& Alter);
    void ChangeParaFormat(const std::function<void(TRichParaFormat&)>& Alter);
    TRichCharFormat InsertFormat() const;
    // The format text typed over Length characters at Start takes.
    TRichCharFormat InsertFormatAt(Integer Start, Integer Length) const;

private:
    // A document as text with CR LF breaks, a format index per character and the formats of its
    // paragraphs.
    struct TFlatDocument {
        std::u32string Chars;
        std::vector<uint16_t> Formats;
        std::vector<TRichParaFormat> Paras;
        // False when a format could not be kept (the control holds at most 65,535).
        bool Exact = true;
    };
    TFlatDocument Flatten(const TRichDocument& Doc) { return Flatten(Doc, FFormats); }
    static TFlatDocument Flatten(const TRichDocument& Doc, std::vector<TRichCharFormat>& Formats);
    uint16_t Intern(const TRichCharFormat& F) { return Intern(FFormats, F); }
    static uint16_t Intern(std::vector<TRichCharFormat>& Formats, const TRichCharFormat& F);
    TRichCharFormat DefaultFormat() const;
    // A text made ready to be taken whole, away from the control (on any thread), from the
    // control's formats and CharCase: everything the control then holds of it.
    struct TReadyText {
        std::u32string Chars;
        std::string Utf8;
        std::vector<uint16_t> CharFormats;
        std::vector<TRichCharFormat> Formats;
        std::vector<TRichParaFormat> Paras;
        // The document the widget is shown, as GetDocument would give it, when there is one.
        bool HasShown = false;
        TRichDocument Shown;
        bool HasEncoding = false;
        TPlainTextEncoding Encoding;
        std::vector<std::string> Dropped;
        // Read as plain text: its lines are its paragraphs (EndAtLastLine).
        bool PlainLines = false;
    };
    static TReadyText ReadyDocument(TRichDocument Doc, std::vector<TRichCharFormat> Formats, TEditCharCase Case);
    // A file's bytes: RTF unless PlainText (or not RTF), else plain text.
    static TReadyText ReadyData(const std::string& Data, bool PlainText, std::vector<TRichCharFormat> Formats,
                                TEditCharCase Case);
    // Takes the text (as SetDocument does).
    void TakeText(TReadyText&& Text);
    void LoadData(const std::string& Data);
    std::string SaveData() const;
    // Formatting made through the gate: read-only refuses the user's, the undo step is kept,
    // Modified is set and OnChange fires.
    bool FormatGate(Integer Start, Integer End, const std::function<void()>& Apply);
    // Keeps Length characters at Start and ParaCount paragraph formats at Para for the undo, before
    // a change replaces them; the change then notes how many it put in their place.
    void SaveUndo(Integer Start, Integer Length, Integer Para, Integer ParaCount);
    void NoteSelection();
    // PushText, the widget shown Whole (the document as GetDocument gives it) when it is shown
    // the whole text.
    void PushDocument(TRichDocument* Whole);

    bool FPlainText = false;
    TPlainTextEncoding FEncoding;
    std::vector<std::string> FDropped;
    // The text was read as plain text: saved as rich text, its last line break ends its last
    // paragraph (EndAtLastLine).
    bool FPlainLines = false;
    TRichEditStrings* FRichLines;
    TTextAttributes* FSelAttributes;
    TTextAttributes* FDefAttributes;
    TParaAttributes* FParagraph;

    // Format 0 is the default text's; each character of FChars has the index of its format.
    std::vector<TRichCharFormat> FFormats;
    std::vector<uint16_t> FCharFormats;
    // One per paragraph (line breaks + 1).
    std::vector<TRichParaFormat> FParas;
    // The format the next typed text takes, when set; it is forgotten when the caret moves.
    bool FHasTyping = false;
    TRichCharFormat FTyping;
    // Formats of the text being inserted (InsertDocument), one per character, and the paragraph
    // formats of the paragraphs it ends.
    const std::vector<uint16_t>* FInsertFormats = nullptr;
    const std::vector<TRichParaFormat>* FInsertParas = nullptr;
    // The text TakeText takes, whose formats and paragraphs the text takes when it is reset.
    TReadyText* FReady = nullptr;
    // Changes of the text as a whole or through the gate, counted.
    uint64_t FTextChanges = 0;
    // The loads made ready on a worker (LoadFromFileWhile): the one waited for, and those
    // abandoned that may still run.
    struct TLoadJob;
    std::shared_ptr<TLoadJob> FLoading;
    std::vector<std::shared_ptr<TLoadJob>> FAbandoned;

    // The last change: Length characters at Start took the place of Chars (with their Formats),
    // and ParaCount paragraph formats at Para the place of Paras. Undoing swaps them back.
    struct TUndoState {
        bool Valid = false;
        Integer Start = 0;
        Integer Length = 0;
        std::u32string Chars;
        std::vector<uint16_t> Formats;
        Integer Para = 0;
        Integer ParaCount = 0;
        std::vector<TRichParaFormat> Paras;
        Integer SelStart = 0;
        Integer SelLength = 0;
    } FUndo;

    // The change the widget has not been shown yet: display range [Start, Start + OldLength)
    // became [Start, Start + NewLength); whole: everything.
    struct TPending {
        bool Any = false;
        bool Whole = false;
        Integer Start = 0;
        Integer OldLength = 0;
        Integer NewLength = 0;
    } FPending;
    void NoteChange(Integer DisplayStart, Integer OldLength, Integer NewLength);

    Integer FLastSelStart = -1;
    Integer FLastSelLength = -1;
};
