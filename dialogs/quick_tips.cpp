/*
 * Shows one tip at a time from an INI tips file, starting at a randomly drawn tip, with the arrow
 * buttons stepping through them with wrapping. The tip count lives in the global QuickTipCount,
 * refreshed from the file on each show. The current tip number is kept in edttips' Tag, which
 * showtip reads. Each arrow button's Tag holds its step. Closing stores the start-up check box in
 * the main window and frees the form.
 */
#include "dialogs/quick_tips.h"

#include "dialogs/form_art.h"
#include "dialogs/small_forms_window.h"
#include "framework/edit_controls.h"
#include "framework/ini_file.h"
#include "framework/math_utils.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

Integer QuickTipCount = 130;
// Reseeding goes through a replaceable std::function, so the first tip can be made repeatable.
std::function<void()> QuickTipsReseed = [] { Randomize(); };

namespace {
const char* const TipsSection = "Tips";
}

Integer TipCountFromText(const std::string& Number, Integer Previous) {
    // A count below 1 would draw no tip and wrap to tip 0: it counts as no number.
    const Integer count = StrToIntDef(Trim(Number), 0);
    return count >= 1 ? count : Previous;
}

// Example: Count 130 with Draw 5 gives tip 6. A Count of 1 or 0 always gives tip 1.
Integer FirstTipNumber(Integer Count, Integer Draw) { return Count <= 1 ? 1 : Draw + 1; }

// Example with Count 130: 130 + 1 wraps to 1, and 1 - 1 wraps to 130.
Integer StepTipNumber(Integer Number, Integer Delta, Integer Count) {
    Number += Delta;
    if (Number > Count) Number = 1;
    if (Number <= 0) Number = Count;
    return Number;
}

std::string ReadTipText(const std::string& FileName, Integer Number) {
    try {
        TIniFile ini(FileName);
        // Keys are "Tip_" plus the number, e.g. "Tip_7". A missing or empty key, or any read
        // error, gives the fallback text.
        const std::string tip = ini.ReadString(TipsSection, "Tip_" + IntToStr(Number), "");
        if (!tip.empty()) return tip;
    } catch (...) {}
    return "Hmmm, no more tips..";
}

TdlgQuickTips::TdlgQuickTips(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgQuickTips");
        SetCaption("Tip of the Day");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetFormStyle(fsStayOnTop);
        SetPosition(poScreenCenter);
        SetClientWidth(404);
        SetClientHeight(214);

        TImage* picture = new TImage(this);
        picture->SetName("imgTip");
        picture->SetParent(this);
        picture->SetBounds(10, 10, 32, 32);
        DrawTipPicture(picture->GetPicture()->GetBitmap());

        edttips = new TMemo(this);
        edttips->SetName("edttips");
        edttips->SetParent(this);
        edttips->SetBounds(52, 10, 342, 134);
        edttips->SetReadOnly(true);
        edttips->SetWordWrap(true);
        edttips->SetColor(clInfoBk);
        edttips->GetFont()->SetName("Arial");
        edttips->GetFont()->SetHeight(-12);
        edttips->SetTabStop(false);

        // Each arrow's Tag is its step (-1 or +1), which dirbtns adds to the current tip. Both
        // share one handler.
        auto arrow = [this](const char* Name, const char* Caption, Integer Tag, bool Up, Integer Top) {
            TSpeedButton* button = new TSpeedButton(this);
            button->SetName(Name);
            button->SetParent(this);
            button->SetCaption(Caption);
            button->SetTag(Tag);
            button->SetLayout(blGlyphLeft);
            DrawArrowGlyph(button->GetGlyph(), Up);
            button->SetBounds(52, Top, 80, 24);
            button->OnClick = [this](TObject* Sender) { dirbtns(Sender); };
            return button;
        };
        btnup = arrow("btnup", "&Previous", -1, true, 150);
        btndown = arrow("btndown", "&Next", 1, false, 150);
        // Both arrows are created at Left 52; Next is moved beside Previous.
        btndown->SetLeft(136);

        chkquicktips = new TCheckBox(this);
        chkquicktips->SetName("chkquicktips");
        chkquicktips->SetParent(this);
        chkquicktips->SetCaption("Always show a Tip of the Day on start-up");
        chkquicktips->SetHint("If you no longer wish to be shown these tips then clear this check box");
        chkquicktips->SetShowHint(true);
        chkquicktips->SetBounds(10, 186, 280, 17);

        BitBtn1 = new TBitBtn(this);
        BitBtn1->SetName("BitBtn1");
        BitBtn1->SetParent(this);
        BitBtn1->SetCaption("&Close");
        BitBtn1->SetDefault(true);
        // Default and cancel at once, so both Enter and Escape close the form.
        BitBtn1->SetCancel(true);
        BitBtn1->SetBounds(308, 180, 86, 28);
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
    });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

std::string TdlgQuickTips::TipsFileName() const { return SmallFormsProgramFolder() + "lmtips.ini"; }

void TdlgQuickTips::FormShow(TObject* Sender) {
    try {
        TIniFile ini(TipsFileName());
        // A file that cannot be read leaves the previous count.
        QuickTipCount = TipCountFromText(ini.ReadString(TipsSection, "Number", ""), QuickTipCount);
    } catch (...) {}
    const TSmallFormsWindow& window = SmallFormsWindow();
    // When the main window offers no setting, the box starts checked.
    chkquicktips->SetChecked(window.TipsOnStart ? window.TipsOnStart() : true);
    if (QuickTipsReseed) QuickTipsReseed();
    // The draw is 0 to Count - 2; with one tip or none, it is 0.
    const Integer draw = QuickTipCount > 1 ? Random(QuickTipCount - 1) : 0;
    edttips->SetTag(FirstTipNumber(QuickTipCount, draw));
    showtip();
}

void TdlgQuickTips::showtip() {
    const Integer number = edttips->GetTag();
    SetCaption("Tip of the Day #" + IntToStr(number));
    edttips->GetLines()->SetText(ReadTipText(TipsFileName(), number));
}

void TdlgQuickTips::dirbtns(TObject* Sender) {
    // Any component's Tag serves as the step. A sender that is not a component changes nothing.
    const auto* button = dynamic_cast<TComponent*>(Sender);
    if (!button) return;
    edttips->SetTag(StepTipNumber(edttips->GetTag(), button->GetTag(), QuickTipCount));
    showtip();
}

void TdlgQuickTips::FormClose(TObject* Sender, TCloseAction& Action) {
    if (SmallFormsWindow().SetTipsOnStart) SmallFormsWindow().SetTipsOnStart(chkquicktips->GetChecked());
    // caFree frees the form once it has closed.
    Action = caFree;
}

void TdlgQuickTips::BitBtn1Click(TObject* Sender) { Close(); }
