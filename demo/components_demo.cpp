// The owner-drawn page control, the collapsible header, the HTML panel and the folder browse
// dialog. "components_demo --png DIR" saves into DIR (made when missing): pages.png (the browse-mode
// tabs on the left with a hot tab and a disabled page), header_expanded.png and
// header_collapsed.png, html.png (a local page) and browse.png (the dialog with its check box).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/mode_tab_art.h"
#include "components/browse_folder.h"
#include "components/ext_page_control.h"
#include "components/show_html.h"
#include "components/x_header_panel.h"
#include "demo/demo_start.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"

namespace {

// pgcModes as the main window has it: left tabs 60 by 69 with glyphs above the captions.
TExtPageControl* ModeTabs(TForm* Form, std::vector<TTabSheet*>& Pages) {
    auto* pc = new TExtPageControl(Form);
    pc->SetParent(Form);
    pc->SetAlign(alTop);
    pc->SetHeight(300);
    StyleModeTabs(pc);
    for (const char* caption : {"Database", "Bookmarks", "Folders"}) {
        auto* page = new TTabSheet(Form);
        page->SetName(std::string("tab") + caption);
        page->SetCaption(caption);
        page->SetPageControl(pc);
        Pages.push_back(page);
    }
    pc->SetActivePage(Pages[2]);
    return pc;
}

TXHeaderPanel* Header(TForm* Form, TTabSheet* Page, TExtPageControl* Pc, const std::string& Title) {
    auto* hdr = new TXHeaderPanel(Form);
    hdr->SetParent(Page);
    hdr->SetAlign(alTop);
    SetHeaderGlyphs(hdr);
    hdr->SetAssociatedPagecontrol(Pc);
    hdr->SetIgnoreTabs("tabDatabase");
    hdr->SetTitle(Title);
    return hdr;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string png = StartDemo(argc, argv, "Components demo");
    const std::string out = png.empty() ? std::string() : IncludeTrailingPathDelimiter(png);
    if (!out.empty()) std::filesystem::create_directories(out);
    const std::string sample = (out.empty() ? std::filesystem::temp_directory_path().string() + "/" : out) +
                               "components-sample-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(sample + "Pictures/Holidays");
    bool ok = true;

    // The mode tabs with a hot tab and a disabled page, and the folders header.
    auto* form = new TForm(nullptr);
    form->SetCaption("Browse modes");
    form->SetBounds(60, 60, 360, 420);
    std::vector<TTabSheet*> pages;
    TExtPageControl* pc = ModeTabs(form, pages);
    TXHeaderPanel* hdr = Header(form, pages[2], pc, sample + "Pictures/Holidays");
    auto* tree = new TMemo(form);
    tree->SetParent(pages[2]);
    tree->SetAlign(alClient);
    tree->GetLines()->Add("(the folder tree)");
    pc->GetHottrack()->SetEnabled(true);
    pages[0]->SetEnabled(false);
    pc->SetShowHint(true);
    uitest::ShowForm(form);
    if (out.empty()) {
        Application->Run();
    } else {
        TRect r;
        pc->GetTabRect(1, r);
        uitest::MouseMove(pc, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        uitest::ProcessEvents();
        ok = SaveDemoPng(form, out + "pages.png") && ok;
        ok = SaveDemoPng(form, out + "header_expanded.png") && ok;
        hdr->SetCollapsed(true);
        uitest::ProcessEvents();
        ok = SaveDemoPng(form, out + "header_collapsed.png") && ok;
    }
    form->Free();

    // A local page in the HTML panel.
    std::ofstream(sample + "page.html")
        << "<html><body><h1>Holidays 2024</h1><p>A week by the sea: <b>sunny</b> days, "
           "<i>windy</i> nights.</p><ul><li>Monday: the harbour</li><li>Tuesday: the cliffs</li></ul>"
           "<p><a href=\"https://example.org/\">More pictures</a></p></body></html>";
    form = new TForm(nullptr);
    form->SetCaption("HTML panel");
    form->SetBounds(80, 80, 420, 300);
    auto* html = new TShowHTML(form);
    html->SetParent(form);
    html->SetAlign(alClient);
    uitest::ShowForm(form);
    html->Navigate(sample + "page.html");
    std::printf("document type: %s\n", html->GetDocumentType().c_str());
    if (!out.empty()) {
        uitest::ProcessEvents();
        ok = SaveDemoPng(form, out + "html.png") && ok;
    } else {
        Application->Run();
    }
    form->Free();

    // The browse dialog with its check box.
    auto* browse = new TBrowseFolder(nullptr);
    browse->SetTitle("Choose the folder to move the files to:");
    browse->SetDirectory(sample + "Pictures/Holidays");
    browse->SetShowPathInStatusArea(true);
    browse->SetCustomButtonVisible(true);
    browse->SetCustomButtonType(btCheckBox);
    browse->SetCustomButtonCaption("Copy");
    TScriptedDialogs* dialogs = nullptr;
    if (!out.empty()) {
        dialogs = new TScriptedDialogs;
        dialogs->AnswerForm(mrCancel, [&](TCustomForm* Dialog) {
            uitest::ProcessEvents();
            ok = SaveDemoPng(Dialog, out + "browse.png") && ok;
        });
    }
    if (browse->Execute()) std::printf("chosen: %s\n", browse->GetDirectory().c_str());
    delete dialogs;
    browse->Free();
    std::filesystem::remove_all(sample);
    return ok ? 0 : 1;
}
