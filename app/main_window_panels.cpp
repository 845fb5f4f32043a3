// The main window's panels as they fit the window: the left panel beside the viewer, the folder
// tree above the file list (rules in panel_rules.h).

#include "app/main_window.h"
#include "app/panel_rules.h"
#include "components/ext_page_control.h"
#include "framework/comctrls.h"
#include "framework/std_controls.h"

void TfrmMain::FitPanelsToWindow() {
    // Start-up sizes the window before it shows at its size (a maximized one gets it from the
    // window manager); full screen hides the panel.
    if (StartupIncomplete || FullScreen || !LeftPanel || !LeftPanel->GetVisible()) return;
    // The least widths and heights are those the settings keep the panels to.
    const Integer width = FittedPanelSize(LeftPanel->GetWidth(), GetClientWidth() - Splitter3->GetWidth(), 100);
    if (width != LeftPanel->GetWidth()) LeftPanel->SetWidth(width);
    // The tree's page shares the panel with the file list: what else stands above or below them
    // keeps its place.
    Integer room = LeftPanel->GetClientHeight();
    for (int i = 0; i < LeftPanel->GetControlCount(); ++i) {
        TControl* c = LeftPanel->GetControl(i);
        if (c != pgcModes && c->GetVisible() && (c->GetAlign() == alTop || c->GetAlign() == alBottom))
            room -= c->GetHeight();
    }
    const Integer height = FittedPanelSize(pgcModes->GetHeight(), room, 80);
    if (height != pgcModes->GetHeight()) pgcModes->SetHeight(height);
}
