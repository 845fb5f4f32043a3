// The printer on QPrinter. The canvas draws on raster images only, so each page is drawn into an
// image at the printer's resolution (300 pixels per inch) that is placed on the paper when the
// page is done; the text drawn on the page goes onto the paper as text, over that image, and only
// the part of the image that holds ink is placed. "Print to PDF" (and a FileName) writes a PDF file
// on A4 paper whose printable area leaves an edge as a printer's does.

#include "framework/printers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "framework/string_list.h"
#include "framework/window_backend.h"
#include "framework/qt/gdi_backend.h"
#include "framework/qt/printer_qt.h"

namespace {

constexpr int kResolution = 300;
const char* const kPdfPrinter = "Print to PDF";
// The edge of the paper "Print to PDF" leaves unprinted, in millimetres.
constexpr qreal kPdfEdge = 10;

TPrinter* gPrinter = nullptr;

QString PdfFolder() {
    if (const char* dir = std::getenv("LUMORA_PRINT_DIR"); dir && *dir) return QString::fromLocal8Bit(dir);
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

// The longest name a file of Folder may have, in bytes.
qsizetype NameMax(const QString& Folder) {
    const long max = pathconf(QFile::encodeName(Folder).constData(), _PC_NAME_MAX);
    return max > 0 ? qsizetype(max) : qsizetype(NAME_MAX);
}

// Text shortened at a character's end until it takes at most Bytes bytes.
QString FitBytes(QString Text, qsizetype Bytes) {
    while (!Text.isEmpty() && QFile::encodeName(Text).size() > Bytes) {
        Text.chop(1);
        if (!Text.isEmpty() && Text.back().isHighSurrogate()) Text.chop(1);
    }
    return Text;
}

// The first name in Folder that no file has: Base.pdf, then "Base (2).pdf" and so on, the base
// shortened where the name would be too long for the file system.
QString FreePdfName(const QString& Folder, const QString& Base) {
    QDir dir(Folder);
    dir.mkpath(".");
    const qsizetype max = NameMax(dir.absolutePath());
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString(".pdf") : QString(" (%1).pdf").arg(n);
        const QString name = dir.absoluteFilePath(FitBytes(Base, max - QFile::encodeName(suffix).size()) + suffix);
        if (!QFileInfo::exists(name)) return name;
    }
}

// A new file in the print folder named after the job's title.
QString NewPdfName(const std::string& Title) {
    QString base = QString::fromStdString(Title).trimmed();
    for (QChar bad :
         {QChar('/'), QChar('\\'), QChar(':'), QChar('*'), QChar('?'), QChar('"'), QChar('<'), QChar('>'), QChar('|')})
        base.replace(bad, '_');
    if (base.isEmpty()) base = "Untitled";
    return FreePdfName(PdfFolder(), base);
}

// A file chosen for a job, or the first free name after it when a file has that name.
QString FreeNameFor(const QString& Chosen) {
    const QFileInfo info(Chosen);
    if (!info.exists()) return info.absoluteFilePath();
    QString base = info.fileName();
    if (base.endsWith(".pdf", Qt::CaseInsensitive)) base.chop(4);
    return FreePdfName(info.absolutePath(), base);
}

// The part of a page that holds ink (anything not white), empty for a blank page.
QRect InkBounds(const QImage& Page) {
    const int w = Page.width();
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < Page.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(Page.constScanLine(y));
        int x0 = 0;
        while (x0 < w && (row[x0] & 0xFFFFFF) == 0xFFFFFF) ++x0;
        if (x0 == w) continue;
        int x1 = w - 1;
        while ((row[x1] & 0xFFFFFF) == 0xFFFFFF) --x1;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A text drawn on a page, put on the paper with the page.
struct TPrintedText {
    QFont Font;
    int Ascent = 0;
    QTransform Cell;
    QString Text;
    std::vector<int> Advances;
    QRegion Area;
    QColor Colour;
};

}  // namespace

struct TPrinterState {
    std::unique_ptr<QPrinter> Device;  // the printer the job goes to (made at BeginDoc)
    QPainter Painter;
    QImage Page;
    QImage Scratch{1, 1, QImage::Format_RGB32};
    TCanvas* Canvas = nullptr;
    TStringList* Printers = nullptr;
    Integer PrinterIndex = -1;
    TPrinterOrientation Orientation = poPortrait;
    std::string Title;
    Integer Copies = 1;
    std::string FileName;
    // The PDF file chosen in the print dialog, for the jobs of the command that asked (until the
    // ended files are taken).
    QString ChosenFile;
    std::string OutputFile;
    std::vector<std::string> EndedFiles;  // the PDF files of ended jobs, not yet taken
    std::vector<TPrintedText> Texts;  // on the page being drawn
    bool Printing = false;
    bool Aborted = false;
    Integer PageNumber = 0;

    bool ToPdf(TPrinter* Self) {
        if (!FileName.empty()) return true;
        Integer i = Self->GetPrinterIndex();
        return Printers->Get(i) == kPdfPrinter;
    }

    // A printer set up as the next job will be, to ask it for the page.
    void Configure(QPrinter& P, TPrinter* Self, bool Pdf) {
        if (Pdf) {
            P.setOutputFormat(QPrinter::PdfFormat);
            P.setPageSize(QPageSize(QPageSize::A4));
            P.setFullPage(false);
            P.setPageMargins(QMarginsF(kPdfEdge, kPdfEdge, kPdfEdge, kPdfEdge), QPageLayout::Millimeter);
        } else {
            P.setPrinterName(QString::fromStdString(Printers->Get(Self->GetPrinterIndex())));
        }
        P.setResolution(kResolution);
        P.setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        P.setCopyCount(std::max(1, Copies));
        P.setDocName(QString::fromStdString(Title));
    }

    QSize PageSize(TPrinter* Self) {
        if (Printing && Device) return Page.size();
        lumora_backend::EnsureBackend();
        QPrinter p(QPrinter::HighResolution);
        Configure(p, Self, ToPdf(Self));
        QRect r = p.pageLayout().paintRectPixels(kResolution);
        return r.size();
    }

    void BindCanvas(QImage* Image) {
        lumora_qt::BindCanvasToImage(Canvas, Image);
        HDC__* dc = lumora_gdi::DC(Canvas->GetHandle());
        if (!dc) return;
        dc->dpi = Image == &Scratch ? 0 : kResolution;
        dc->textSink = nullptr;
        if (Image == &Page)
            dc->textSink = [this](const lumora_gdi::FontEngine& Font, const QTransform& Cell, const QString& Text,
                                  const QRegion& Area, const int* Advances, uint32_t Colour) {
                TPrintedText t{Font.font, Font.ascent, Cell, Text, {}, Area, QColor(QRgb(Colour))};
                if (Advances) t.Advances.assign(Advances, Advances + Text.size());
                Texts.push_back(std::move(t));
                return true;
            };
    }

    void FreshPage() {
        Page.fill(Qt::white);
        Texts.clear();
        BindCanvas(&Page);
    }

    // The inked part of the page's image, then its text over it.
    void PutPage() {
        const QRect ink = InkBounds(Page);
        if (!ink.isEmpty()) Painter.drawImage(ink.topLeft(), Page, ink);
        for (const TPrintedText& t : Texts) {
            Painter.save();
            Painter.setClipRegion(t.Area);
            Painter.setTransform(t.Cell);
            Painter.setFont(t.Font);
            Painter.setPen(t.Colour);
            if (t.Advances.empty()) {
                Painter.drawText(QPointF(0, t.Ascent), t.Text);
            } else {
                qreal at = 0;
                for (qsizetype i = 0; i < t.Text.size(); ++i) {
                    Painter.drawText(QPointF(at, t.Ascent), QString(t.Text[i]));
                    at += t.Advances[size_t(i)];
                }
            }
            Painter.restore();
        }
        Texts.clear();
    }

    // The PDF file the next job goes to.
    QString PdfFileOfJob() {
        if (!FileName.empty()) return QString::fromStdString(FileName);
        if (!ChosenFile.isEmpty()) return FreeNameFor(ChosenFile);
        return NewPdfName(Title);
    }
};

// ---- TPrinter --------------------------------------------------------------------------------

TPrinter::TPrinter() : FState(new TPrinterState) {
    FState->Canvas = new TCanvas();
    FState->Printers = new TStringList();
    Refresh();
}

TPrinter::~TPrinter() {
    if (FState->Printing) {
        FState->Painter.end();
        FState->Device.reset();
    }
    lumora_qt::BindCanvasToImage(FState->Canvas, nullptr);
    delete FState->Canvas;
    delete FState->Printers;
    delete FState;
}

void TPrinter::Refresh() {
    lumora_backend::EnsureBackend();
    FState->Printers->Clear();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) FState->Printers->Add(name.toStdString());
    FState->Printers->Add(kPdfPrinter);
    if (FState->PrinterIndex >= FState->Printers->GetCount()) FState->PrinterIndex = -1;
}

TStrings* TPrinter::GetPrinters() { return FState->Printers; }

Integer TPrinter::GetPrinterIndex() {
    if (FState->PrinterIndex < 0) {
        QString def = QPrinterInfo::defaultPrinterName();
        int i = def.isEmpty() ? -1 : FState->Printers->IndexOf(def.toStdString());
        FState->PrinterIndex = i >= 0 ? i : FState->Printers->GetCount() - 1;
    }
    return FState->PrinterIndex;
}

void TPrinter::SetPrinterIndex(Integer Value) {
    if (FState->Printing) throw EPrinter("Printing in progress");
    if (Value < -1 || Value >= FState->Printers->GetCount()) throw EPrinter("Printer selected is not valid");
    FState->PrinterIndex = Value;
}

void TPrinter::BeginDoc() {
    if (FState->Printing) throw EPrinter("Printing in progress");
    lumora_backend::EnsureBackend();
    bool pdf = FState->ToPdf(this);
    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FState->Configure(*device, this, pdf);
    QString out;
    if (pdf) {
        out = FState->PdfFileOfJob();
        QDir().mkpath(QFileInfo(out).absolutePath());
        device->setOutputFileName(out);
    }
    QRect r = device->pageLayout().paintRectPixels(kResolution);
    if (!FState->Painter.begin(device.get())) throw EPrinter("The printer could not start the document");
    FState->Device = std::move(device);
    FState->OutputFile = out.toStdString();
    FState->Page = QImage(r.size(), QImage::Format_RGB32);
    // The font keeps its size in points at the printer's resolution.
    TFont* font = FState->Canvas->GetFont();
    Integer size = font->GetSize();
    font->SetPixelsPerInch(kResolution);
    font->SetSize(size);
    FState->FreshPage();
    FState->Printing = true;
    FState->Aborted = false;
    FState->PageNumber = 1;
}

void TPrinter::NewPage() {
    if (!FState->Printing) throw EPrinter("Printer is not currently printing");
    FState->PutPage();
    FState->Device->newPage();
    FState->FreshPage();
    ++FState->PageNumber;
}

void TPrinter::EndDoc() {
    if (!FState->Printing) throw EPrinter("Printer is not currently printing");
    FState->PutPage();
    FState->Painter.end();
    FState->Device.reset();
    FState->Printing = false;
    if (!FState->OutputFile.empty()) FState->EndedFiles.push_back(FState->OutputFile);
    FState->BindCanvas(&FState->Scratch);
    FState->Page = QImage();
    TFont* font = FState->Canvas->GetFont();
    Integer size = font->GetSize();
    font->SetPixelsPerInch(ScreenPixelsPerInch());
    font->SetSize(size);
}

void TPrinter::Abort() {
    if (!FState->Printing) throw EPrinter("Printer is not currently printing");
    FState->Device->abort();
    FState->Painter.end();
    FState->Device.reset();
    if (!FState->OutputFile.empty()) QFile::remove(QString::fromStdString(FState->OutputFile));
    FState->OutputFile.clear();
    FState->Texts.clear();
    FState->Printing = false;
    FState->Aborted = true;
    FState->BindCanvas(&FState->Scratch);
    FState->Page = QImage();
}

TCanvas* TPrinter::GetCanvas() {
    if (!FState->Printing && !FState->Canvas->HandleAllocated()) {
        lumora_backend::EnsureBackend();
        FState->BindCanvas(&FState->Scratch);
    }
    return FState->Canvas;
}

HDC TPrinter::GetHandle() { return GetCanvas()->GetHandle(); }

Integer TPrinter::GetPageWidth() { return FState->PageSize(this).width(); }
Integer TPrinter::GetPageHeight() { return FState->PageSize(this).height(); }
Integer TPrinter::GetPageNumber() const { return FState->Printing ? FState->PageNumber : 0; }
Integer TPrinter::GetPixelsPerInchX() { return kResolution; }
Integer TPrinter::GetPixelsPerInchY() { return kResolution; }
bool TPrinter::GetPrinting() const { return FState->Printing; }
bool TPrinter::GetAborted() const { return FState->Aborted; }

TPrinterOrientation TPrinter::GetOrientation() const { return FState->Orientation; }

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    if (FState->Printing) throw EPrinter("Printing in progress");
    FState->Orientation = Value;
}

const std::string& TPrinter::GetTitle() const { return FState->Title; }

void TPrinter::SetTitle(const std::string& Value) {
    if (FState->Printing) throw EPrinter("Printing in progress");
    FState->Title = Value;
}

Integer TPrinter::GetCopies() const { return FState->Copies; }

void TPrinter::SetCopies(Integer Value) {
    if (FState->Printing) throw EPrinter("Printing in progress");
    FState->Copies = std::max(1, Value);
}

const std::string& TPrinter::GetFileName() const { return FState->FileName; }
void TPrinter::SetFileName(const std::string& Value) { FState->FileName = Value; }
const std::string& TPrinter::GetOutputFile() const { return FState->OutputFile; }

std::vector<std::string> TPrinter::TakeOutputFiles() {
    std::vector<std::string> files;
    files.swap(FState->EndedFiles);
    FState->ChosenFile.clear();
    return files;
}

TPrinter* Printer() {
    if (!gPrinter) gPrinter = new TPrinter();
    return gPrinter;
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
    TPrinter* old = gPrinter;
    gPrinter = NewPrinter;
    return old;
}

// ---- For the print dialogs -------------------------------------------------------------------

void lumora_qt::ConfigurePrinter(QPrinter& Device, TPrinter* Printer) {
    TPrinterState* s = Printer->State();
    s->Configure(Device, Printer, s->ToPdf(Printer));
}

QString lumora_qt::ProposedPdfFile(TPrinter* Printer) {
    return Printer->State()->PdfFileOfJob();
}

void lumora_qt::SetChosenPdfFile(TPrinter* Printer, const QString& Chosen, const QString& Proposed) {
    TPrinterState* s = Printer->State();
    s->ChosenFile.clear();
    if (!Chosen.isEmpty() && QFileInfo(Chosen).absoluteFilePath() != QFileInfo(Proposed).absoluteFilePath())
        s->ChosenFile = QFileInfo(Chosen).absoluteFilePath();
}
