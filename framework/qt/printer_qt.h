#pragma once
// The Qt side of the printer, shared with the print dialogs.

class QPrinter;
class QString;
class TPrinter;

namespace lumora_qt {

// Sets Device up as Printer's next job will be (printer, orientation, copies, title).
void ConfigurePrinter(QPrinter& Device, TPrinter* Printer);
// The PDF file the next job would go to, for a print dialog to offer.
QString ProposedPdfFile(TPrinter* Printer);
// The PDF file the user left in a print dialog that offered Proposed: a name other than the one
// offered serves the jobs of the command that asked (a file of that name is never replaced); the
// one offered, or none, leaves the jobs named after what they print.
void SetChosenPdfFile(TPrinter* Printer, const QString& Chosen, const QString& Proposed);

}  // namespace lumora_qt
