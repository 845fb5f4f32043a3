// The frame editor. "frame_editor [FILE] --png DIR" shows the GIF FILE (without FILE a 3-frame
// 100 x 50 GIF of its own) in GIF mode at 100 % and 300 % (gif_100.png, gif_300.png), with
// "Animate!" down and the editing buttons disabled (animate.png), an AVI clip it writes in AVI
// mode (avi.png), then at 300 % appends a frame and saves the GIF as DIR/edited.gif. Without
// --png the editor opens on FILE or its own GIF.

#include <cstdio>
#include <cstring>
#include <string>

#include "demo/demo_start.h"
#include "dialogs/gif_editor.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/stream.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/formats/avi_file.h"
#include "imaging/formats/lzw_coders.h"

namespace {

constexpr Integer kWidth = 100, kHeight = 50;

// Frame K: a ball on a gradient, a little further right each frame.
void PaintFrame(TBitmap* b, Integer K) {
    b->SetPixelFormat(pf24bit);
    b->SetSize(kWidth, kHeight);
    for (Integer y = 0; y < kHeight; ++y) {
        auto* row = static_cast<TImgRGB*>(b->ScanLine(y));
        for (Integer x = 0; x < kWidth; ++x) {
            const Integer dx = x - (20 + K * 30), dy = y - 25;
            row[x] = dx * dx + dy * dy < 144 ? ImgRGB(220, 40, 40) : ImgRGB(Byte(120 + x), Byte(160 + y), 230);
        }
    }
}

bool WriteGIF(const std::string& Path) {
    auto* form = new TForm(nullptr);
    auto* view = new TImagoMView(form);
    view->SetParent(form);
    auto* io = new TImagoMIO(form);
    io->SetAttachedMView(view);
    for (Integer k = 0; k < 3; ++k) {
        TBitmap b;
        PaintFrame(&b, k);
        view->SetImage(view->AppendImage(), &b);
        io->GetFrameParams(k)->GIFDelayTime = 25;
    }
    io->SaveToFile(Path);
    const bool ok = !io->GetAborting();
    form->Free();
    return ok;
}

void WriteAVI(const std::string& Path) {
    TFileStream stream(Path, fmCreate);
    TAviWriter writer(&stream, kWidth, kHeight, 24, 1, 4, TAviWriteOptions{});
    for (Integer k = 0; k < 3; ++k) {
        TBitmap b;
        PaintFrame(&b, 2 - k);
        writer.AddFrame(&b);
    }
    writer.Finish();
}

void Zoom(TdlgGIFEditor* Editor, TComboBox* List, Integer Item) {
    List->SetItemIndex(Item);
    Editor->cmbZoomChange(List);
    uitest::IdleTurns(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0)
            ++i;
        else
            file = argv[i];
    }
    const std::string folder = StartDemo(argc, argv, "Frame editor");
    InstallLZWCoders();
    const std::string dir = folder.empty() ? GetTempPath() : IncludeTrailingPathDelimiter(folder);
    if (!folder.empty()) ForceDirectories(folder);
    const std::string ownGIF = dir + "frame_editor_source.gif";
    const std::string ownAVI = dir + "frame_editor_source.avi";
    const bool own = file.empty();
    if (own && !WriteGIF(ownGIF)) {
        std::printf("could not write %s\n", ownGIF.c_str());
        return 1;
    }
    const std::string gif = own ? ownGIF : file;

    auto* editor = new TdlgGIFEditor(Application);
    editor->SetBounds(0, 0, 720, 440);
    if (folder.empty()) {
        if (!editor->LoadFile(gif)) std::printf("could not load %s\n", gif.c_str());
        editor->ShowModal();
        editor->Free();
        if (own) DeleteFile(ownGIF);
        return 0;
    }

    bool ok = editor->LoadFile(gif);
    uitest::ShowForm(editor);
    ok = SaveDemoPng(editor, dir + "gif_100.png") && ok;
    Zoom(editor, editor->cmbZoom, 2);
    ok = SaveDemoPng(editor, dir + "gif_300.png") && ok;
    editor->btnAnimate->SetDown(true);
    editor->btnAnimateClick(editor->btnAnimate);
    uitest::IdleTurns(2);
    for (TControl* c : editor->EditingButtons())
        if (c->GetEnabled()) {
            std::printf("%s is enabled while the frames play\n", c->GetName().c_str());
            ok = false;
        }
    ok = SaveDemoPng(editor, dir + "animate.png") && ok;
    editor->btnAnimate->SetDown(false);
    editor->btnAnimateClick(editor->btnAnimate);

    // At 300 %: a frame appended and the GIF saved.
    const Integer count = editor->ImagoMView1->ImageCount();
    Integer width = 0, height = 0;
    editor->NewFrameSize(width, height);
    editor->btnAppendFrame->Click();
    const std::string edited = dir + "edited.gif";
    editor->ImagoMIO1->SaveGIFFrames(edited);
    ok = !editor->ImagoMIO1->GetAborting() && ok;
    // Read back: one frame more, the new one of the first frame's size (4 frames of 100 x 50 for
    // the demo's own GIF).
    editor->ImagoMView1->Clear();
    editor->ImagoMIO1->LoadFromFile(edited);
    TImagoMView* frames = editor->ImagoMView1;
    const bool grown = frames->ImageCount() == count + 1 && frames->GetImageWidth(count) == width &&
                       frames->GetImageHeight(count) == height;
    std::printf("%s %s (%d frames, the new one %d x %d)\n", grown ? "saved" : "could not save", edited.c_str(),
                int(frames->ImageCount()), int(width), int(height));
    ok = grown && ok;
    editor->Hide();

    WriteAVI(ownAVI);
    ok = editor->LoadFile(ownAVI) && ok;
    uitest::ShowForm(editor);
    ok = SaveDemoPng(editor, dir + "avi.png") && ok;
    editor->Free();
    DeleteFile(ownAVI);
    if (own) DeleteFile(ownGIF);
    return ok ? 0 : 1;
}
