/*
 * Builds the getting-started form in code and hands its actions to the program through the
 * callbacks of SmallFormsWindow. Each entry of the feature table becomes one row in a white scroll
 * box: a 34-pixel speed button whose Tag holds the help context, a bold title and a wrapped
 * explanation, stacked kRowHeight apart. Two more rows below lead to the help contents and the
 * maker's web page. Every handler checks that the callback it needs is set before calling it, so
 * an action the host has not supplied does nothing.
 */
#include "dialogs/getting_started.h"

#include "dialogs/maker_links.h"
#include "dialogs/form_art.h"
#include "dialogs/small_forms_window.h"
#include "framework/comctrls.h"
#include "framework/std_controls.h"

// clang-format off
const TGettingStartedFeature GettingStartedFeatures[GettingStartedFeatureCount] = {
    {132, " Wide Format Support, including Images, Sounds, Videos, Text, Office and HTML",
     "Select File|Supported Formats to choose which formats to support"},
    {19, " Slideshow feature allows you to display files in standard or random order",
     "Select View|Slideshow to activate a slideshow of files in the current mode"},
    {19, " Multishow feature displays a slideshow of multiple images",
     "Select View|Multishow to commence a Multishow of images in the current mode"},
    {124, " Batch Image Conversion and Manipulation",
     "Batch conversion features allow you to automatically change the size, format, colour depth and/or orientation "
     "of your images.  Select your files and click Image|Batch Conversion to commence conversion"},
    {139, " HTML Creation Wizard allows you to rapidly create web sites with image indexes",
     "Click Thumbnails|HTML Creation Wizard to build your site"},
    {138, " Create Thumbnail Sheets and File Lists",
     "Full support for the printing or saving of thumbnail sheets and file descriptions lists.  Select the relevant "
     "option under the Thumbnails menu"},
    {129, " Limit access to your images with False Extensions and Password Protection",
     "Lumora provides a tool to automatically rename your images to false extensions to hide them from other "
     "users.   You can also password protect Lumora to limit access to the files.  See the Security tab under "
     "options for details"},
    {115, " Add Descriptions to your Files",
     "Display the Description Toolbar with View|Flyover Tools|Description.  Then type the descriptions for your "
     "files"},
    {140, " Thumbnails, Icons and Full File Detail Display Modes",
     "Lumora support four distinct file display modes, select View|File Display to select your preference"},
    {62, " Bookmark your files for later viewing",
     "If you come to a file you want to return to later, click File|Bookmark to add it to your current bookmark "
     "list.  Click the Bookmark tab to view all of your bookmarked files"},
    {5, " Plus Much More!",
     "Display files in multiple windows, Monitor directories for changes, acquisition of images from cameras and "
     "scanners, e-mail support, customisable toolbars including background images, GIF animation editing, AVI "
     "frame display and video capture.."},
};
// clang-format on

namespace {

// The vertical pitch of one feature row. The explanation starts 18 pixels below the title and is
// kRowHeight - 22 = 36 high, which ends at 54 and leaves 4 pixels before the next row.
constexpr Integer kRowHeight = 58;

TLabel* AddLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const std::string& Caption, Integer Left,
                 Integer Top, Integer Width, Integer Height) {
    TLabel* label = new TLabel(Owner);
    // An empty Name leaves the label unnamed, so the repeated feature labels need no unique names.
    if (*Name) label->SetName(Name);
    label->SetParent(Parent);
    // With AutoSize off, the label keeps the given bounds; the explanation labels rely on this
    // fixed width to wrap their text.
    label->SetAutoSize(false);
    label->SetBounds(Left, Top, Width, Height);
    label->SetCaption(Caption);
    return label;
}

// Only the look and the hand cursor of a link are set here; each caller wires the click itself.
void MakeLink(TLabel* Label) {
    Label->GetFont()->SetColor(clBlue);
    Label->GetFont()->SetStyle({fsBold, fsUnderline});
    Label->SetCursor(crHandPoint);
}

}  // namespace

Tdlggettingstarted_LM::Tdlggettingstarted_LM(TComponent* AOwner) : TForm(AOwner) {
    // Every control is created inside BuildComponents; the check box and form event handlers are
    // wired only after it returns.
    BuildComponents(this, [this] {
        SetName("dlggettingstarted_LM");
        SetCaption("Getting Started");
        SetBorderStyle(bsSingle);
        SetBorderIcons({biSystemMenu});
        SetFormStyle(fsStayOnTop);
        SetPosition(poScreenCenter);
        SetKeyPreview(true);
        SetClientWidth(520);
        SetClientHeight(460);

        // The 40-pixel bottom panel holds the check box and the Close button, and the scroll box
        // aligned to the client takes the rest of the form.
        pnlBottom = new TPanel(this);
        pnlBottom->SetName("pnlBottom");
        pnlBottom->SetParent(this);
        pnlBottom->SetCaption("");
        pnlBottom->SetHeight(40);
        pnlBottom->SetAlign(alBottom);

        chkgetstart = new TCheckBox(this);
        chkgetstart->SetName("chkgetstart");
        chkgetstart->SetParent(pnlBottom);
        chkgetstart->SetCaption("Always display this dialog on start-up.");
        chkgetstart->SetBounds(10, 12, 300, 17);

        btnClose = new TBitBtn(this);
        btnClose->SetName("btnClose");
        btnClose->SetParent(pnlBottom);
        btnClose->SetCaption("&Close");
        // Cancel lets the Escape key click Close, and closing frees the form through FormClose.
        btnClose->SetCancel(true);
        btnClose->SetBounds(426, 6, 86, 28);
        btnClose->OnClick = [this](TObject*) { Close(); };

        scbFeatures = new TScrollBox(this);
        scbFeatures->SetName("scbFeatures");
        scbFeatures->SetParent(this);
        scbFeatures->SetAlign(alClient);
        scbFeatures->SetColor(clWhite);
        // Scrolling is vertical only, because the rows are laid out to fit the width; each arrow
        // click moves 20 pixels.
        scbFeatures->GetHorzScrollBar()->SetVisible(false);
        scbFeatures->GetVertScrollBar()->SetIncrement(20);

        TLabel* welcome = AddLabel(this, scbFeatures, "lblWelcome", "Welcome to Lumora", 10, 8, 470, 28);
        welcome->GetFont()->SetHeight(-22);
        welcome->GetFont()->SetStyle({fsBold, fsItalic});
        welcome->GetFont()->SetColor(clBlue);
        TLabel* features = AddLabel(this, scbFeatures, "lblFeatures", "Lumora Features:", 10, 44, 300, 18);
        features->GetFont()->SetStyle({fsBold});
        features->GetFont()->SetColor(clRed);

        // Rows start below the two heading labels, at 8 and 44. Feature i's button sits at 70 + 58
        // * i, so the last row (i = 10) is at 650 and the loop leaves top at 708.
        Integer top = 70;
        for (int i = 0; i < GettingStartedFeatureCount; ++i) {
            const TGettingStartedFeature& feature = GettingStartedFeatures[i];
            TSpeedButton* button = new TSpeedButton(this);
            // Names are numbered from 1, giving btnFeature1 to btnFeature11.
            button->SetName("btnFeature" + std::to_string(i + 1));
            button->SetParent(scbFeatures);
            button->SetBounds(10, top, 34, 34);
            // The Tag carries the feature's help context, which HelpButton reads back from the
            // sender.
            button->SetTag(feature.HelpContext);
            // The glyph index is the row's position, so reordering the feature table also changes
            // which colour and mark each feature shows.
            DrawFeatureGlyph(button->GetGlyph(), i);
            button->SetHint("More information on this feature");
            button->SetShowHint(true);
            // All feature buttons share HelpButton, which tells them apart only by their Tag.
            button->OnClick = [this](TObject* Sender) { HelpButton(Sender); };
            FeatureButtons[i] = button;
            TLabel* title = AddLabel(this, scbFeatures, "", feature.Title, 52, top, 430, 16);
            title->GetFont()->SetStyle({fsBold});
            TLabel* text = AddLabel(this, scbFeatures, "", feature.Explanation, 52, top + 18, 430, kRowHeight - 22);
            text->SetWordWrap(true);
            top += kRowHeight;
        }

        TLabel* more = AddLabel(this, scbFeatures, "lblMoreInformation", "More Information:", 10, top + 4, 300, 18);
        more->GetFont()->SetStyle({fsBold});
        more->GetFont()->SetColor(clRed);
        // After the "More Information" heading at 712, the next row starts at 738; the web row
        // then follows at 778.
        top += 30;

        // Builds a 34-pixel glyph button in the same column as the feature buttons; each caller
        // sets its hint and click.
        auto rowButton = [this](const char* Name, Integer Top, int Glyph) {
            TSpeedButton* button = new TSpeedButton(this);
            button->SetName(Name);
            button->SetParent(scbFeatures);
            button->SetBounds(10, Top, 34, 34);
            DrawFeatureGlyph(button->GetGlyph(), Glyph);
            return button;
        };
        // Glyph 0 repeats the first feature's picture. Tag 0 makes HelpButton open the help
        // contents rather than a help page.
        btnHelpContents = rowButton("btnHelpContents", top, 0);
        btnHelpContents->SetTag(0);
        btnHelpContents->SetHint("Displays Help information [F1]");
        btnHelpContents->SetShowHint(true);
        btnHelpContents->OnClick = [this](TObject* Sender) { HelpButton(Sender); };
        // The text sits 9 pixels below the button's top, which centres 16-pixel text on a 34-pixel
        // button: (34 - 16) / 2 = 9.
        AddLabel(this, scbFeatures, "", " Read the", 52, top + 9, 62, 16);
        Label6 = AddLabel(this, scbFeatures, "Label6", "Lumora Help File", 116, top + 9, 140, 16);
        MakeLink(Label6);
        Label6->OnClick = [this](TObject* Sender) { Label6Click(Sender); };
        top += 40;

        // Glyph 4 repeats the picture of the fifth feature row.
        ToolbarButtonX14 = rowButton("ToolbarButtonX14", top, 4);
        ToolbarButtonX14->SetHint("Displays Help information [F1]");
        ToolbarButtonX14->SetShowHint(true);
        ToolbarButtonX14->OnClick = [this](TObject* Sender) { ToolbarButtonX14Click(Sender); };
        AddLabel(this, scbFeatures, "", " Visit the Qorvex Web Site at", 52, top + 9, 176, 16);
        lblWebSite = AddLabel(this, scbFeatures, "lblWebSite", kMakerWebPage, 230, top + 9, 250, 16);
        MakeLink(lblWebSite);
        // The address label and the button open the same page through the same handler.
        lblWebSite->OnClick = [this](TObject* Sender) { ToolbarButtonX14Click(Sender); };
        // The last row's bottom margin.
        AddLabel(this, scbFeatures, "", "", 10, top + 40, 10, 8);
    });
    chkgetstart->OnClick = [this](TObject* Sender) { ChkgetstartClick(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnKeyUp = [this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyUp(Sender, Key, Shift); };
}

// Resets only the horizontal scroll position to 0; the vertical position is kept.
void Tdlggettingstarted_LM::FormShow(TObject* Sender) { scbFeatures->GetHorzScrollBar()->SetPosition(0); }

// caFree makes the form free itself once closed, so no pointer to it, such as the one held by its
// owner's code, may be used after closing.
void Tdlggettingstarted_LM::FormClose(TObject* Sender, TCloseAction& Action) { Action = caFree; }

// Only the W key acts. Ctrl is tested before Shift, so Ctrl+Shift+W closes the secondary windows
// rather than showing the main window.
void Tdlggettingstarted_LM::FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    if (Key != 'W') return;
    const TSmallFormsWindow& window = SmallFormsWindow();
    if (Shift.Contains(ssCtrl)) {
        if (window.CloseAllSecondaryWindows) window.CloseAllSecondaryWindows();
    } else if (Shift.Contains(ssShift)) {
        if (window.ShowMainWindow) window.ShowMainWindow();
    } else if (window.NextWindow) {
        window.NextWindow();
    }
}

void Tdlggettingstarted_LM::HelpButton(TObject* Sender) {
    // A sender that is not a component gives context 0, the same as the help contents button.
    const auto* component = dynamic_cast<TComponent*>(Sender);
    const Integer context = component ? component->GetTag() : 0;
    const TSmallFormsWindow& window = SmallFormsWindow();
    // Any positive context opens that help page; zero or a negative value opens the contents.
    if (context > 0) {
        if (window.ShowHelp) window.ShowHelp(context);
    } else if (window.HelpContents) {
        window.HelpContents();
    }
}

void Tdlggettingstarted_LM::Label6Click(TObject* Sender) {
    if (SmallFormsWindow().HelpContents) SmallFormsWindow().HelpContents();
}

void Tdlggettingstarted_LM::ChkgetstartClick(TObject* Sender) {
    // Passes the box's new state at every click, so the setting follows the box at once rather
    // than when the form closes.
    if (SmallFormsWindow().SetGetStarted) SmallFormsWindow().SetGetStarted(chkgetstart->GetChecked());
}

void Tdlggettingstarted_LM::ToolbarButtonX14Click(TObject* Sender) {
    if (SmallFormsWindow().LaunchBrowser) SmallFormsWindow().LaunchBrowser(kMakerWebPage);
}
