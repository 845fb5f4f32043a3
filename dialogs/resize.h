#pragma once
// The resize form, "Image Resize Dialog": the shown image's size (read-only), the new size in
// pixels and in percent, which follow each other (and, with "Maintain Aspect Ratio of image",
// width and height follow each other too). OK resamples the shown image through the main
// window's processing component when the new size differs from the old.

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TEdit;
class TLabel;
class TSpinEdit;

class TdlgResize : public TForm {
    LUMORA_CLASS(TdlgResize, TForm)
public:
    explicit TdlgResize(TComponent* AOwner);

    // Percent of Size0 that Pixels is (integer division), and the pixels of Percent of Size0
    // (rounded, halves to even).
    static Integer PercentOf(Integer Pixels, Integer Size0);
    static Integer PixelsOf(Integer Percent, Integer Size0);

    void FormShow(TObject* Sender);
    void spnwidthChange(TObject* Sender);
    void SpnheightChange(TObject* Sender);
    void spnwidthpercChange(TObject* Sender);
    void spnheightpercChange(TObject* Sender);
    void btnokClick(TObject* Sender);
    void btnhelpClick(TObject* Sender);

    TLabel* lbltext = nullptr;
    TEdit* edtwidth = nullptr;
    TEdit* edtheight = nullptr;
    TSpinEdit* spnwidth = nullptr;
    TSpinEdit* Spnheight = nullptr;
    TSpinEdit* spnwidthperc = nullptr;
    TSpinEdit* spnheightperc = nullptr;
    TCheckBox* chkMaintainAspect = nullptr;
    TCheckBox* chkHighquality = nullptr;
    TBitBtn* btnok = nullptr;
    TBitBtn* btncancel = nullptr;
    TBitBtn* btnhelp = nullptr;

private:
    // Runs Update unless another field is being updated.
    template <class F>
    void Linked(F&& Update);
    // The shown image's size when the form was shown.
    Integer FWidth0 = 1;
    Integer FHeight0 = 1;
    bool FUpdating = false;
};
