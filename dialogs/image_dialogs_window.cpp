/*
 * Returns one shared answers table, created empty on first use.
 */
#include "dialogs/image_dialogs_window.h"

TImageDialogsWindow& ImageDialogsWindow() {
    static TImageDialogsWindow window;
    return window;
}
