#pragma once
// The tip of the day: one tip of the tips file at a time, the arrows stepping through them with
// wrapping, and the check box that keeps it coming at start-up ("TipsOnStart"). The form frees
// itself when it closes.
//
// The tips file is "lmtips.ini" beside the program: section "Tips", "Number" the count of tips
// and "Tip_<n>" the text of tip n (n from 1). It is read again for every tip.

#include <functional>
#include <string>

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TMemo;
class TSpeedButton;

// The count of tips, kept for the run (130 until a tips file names one).
extern Integer QuickTipCount;
// Reseeds the random source before the first tip is drawn (Randomize; tests fix the seed).
extern std::function<void()> QuickTipsReseed;

// The count a tips file's "Number" text gives: an integer of 1 or more, else Previous.
Integer TipCountFromText(const std::string& Number, Integer Previous);
// The first tip shown for a Draw of the random source below Count - 1: Draw + 1 (1 with a count
// of 1 or less).
Integer FirstTipNumber(Integer Count, Integer Draw);
// The tip Delta (-1 up, +1 down) away from Number: past Count it wraps to 1, below 1 to Count.
Integer StepTipNumber(Integer Number, Integer Delta, Integer Count);
// Tip Number of the tips file, or "Hmmm, no more tips.." when it has none.
std::string ReadTipText(const std::string& FileName, Integer Number);

class TdlgQuickTips : public TForm {
    LUMORA_CLASS(TdlgQuickTips, TForm)
public:
    explicit TdlgQuickTips(TComponent* AOwner);

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Shows the tip whose number edttips' Tag holds.
    void showtip();
    // The arrows: the tip the pressed button's Tag away.
    void dirbtns(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    // The tips file.
    std::string TipsFileName() const;

    TSpeedButton* btnup = nullptr;
    TSpeedButton* btndown = nullptr;
    TMemo* edttips = nullptr;
    TCheckBox* chkquicktips = nullptr;
    TBitBtn* BitBtn1 = nullptr;
};
