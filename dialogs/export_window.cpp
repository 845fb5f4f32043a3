/*
 * Holds the single export answer record, made on first use.
 */
#include "dialogs/export_window.h"

TExportWindow& ExportWindow() {
    static TExportWindow window;
    return window;
}
