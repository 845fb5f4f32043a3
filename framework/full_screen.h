#pragma once
// A form full screen: its client area covers the whole monitor the window is on, without the menu
// bar (whose shortcuts still work), in the window manager's full-screen state where it has one
// (_NET_WM_STATE_FULLSCREEN on X11), so that no panel or other window stands over it; a window
// manager without that state leaves the window where its bounds put it, covering the screen all
// the same. Leaving it shows the menu bar again and leaves the bounds as they are: the caller puts
// the window back where it was.

class TCustomForm;

void SetFormFullScreen(TCustomForm* Form, bool FullScreen);
bool IsFormFullScreen(const TCustomForm* Form);
