// Memos: laid out and painted by a text control of their own, which gets the
// memo's text with its runs and gives them back afterwards.

#include <algorithm>

#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/QkVMemoContent.h"
#include "imaging/views/vect/QkVPainterFrame.h"
#include "imaging/views/vect/QkVTextFont.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"

namespace {

// A byte begins a UTF-8 code point unless its top two bits are 10, the mark of a continuation
// byte.
bool StartsCodePoint(char byte) { return (uint8_t(byte) & 0xC0) != 0x80; }

// The record keeps a run index per byte of its text (as the stream stores
// them); the control wants one per code point.
std::vector<int32_t> RunsByCodePoint(const std::string& text, const std::vector<int32_t>& byByte)
{
    // Keeps the entry of each code point's lead byte and gives 0 where the per-byte list is too
    // short; for "aé" (bytes a, C3, A9) and byByte {2, 5, 5} the result is {2, 5}.
    std::vector<int32_t> runs;
    for (size_t at = 0; at < text.size(); ++at)
        if (StartsCodePoint(text[at]))
            runs.push_back(at < byByte.size() ? byByte[at] : 0);
    return runs;
}

// Repeats each code point's run over all of its bytes, counting a new code point at every lead
// byte after the first; for "aé" and {2, 5} the result is {2, 5, 5, 0}.
std::vector<int32_t> RunsByByte(const std::string& text, const std::vector<int32_t>& byCodePoint)
{
    std::vector<int32_t> runs;
    size_t codePoint = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && StartsCodePoint(text[at]))
            ++codePoint;
        runs.push_back(codePoint < byCodePoint.size() ? byCodePoint[codePoint] : 0);
    }
    // The trailing 0 makes the list one longer than the text, the same length AddObjectRecord
    // gives a copied memo's runs.
    runs.push_back(0);
    return runs;
}

} // namespace

TQkTextContent MemoContentOf(const TQkVObject& record)
{
    TQkTextContent content;
    // A record without text gives empty content.
    content.Text = record.Text.value_or(std::string());
    for (const TQkFormatRunRecord& run : record.FontRuns)
        content.Runs.push_back(DeserializeFormatRun(run.data()).value_or(TQkFormatRun{}));
    // Without per-byte runs the content's CharRuns stays empty.
    if (record.CharRuns)
        content.CharRuns = RunsByCodePoint(content.Text, *record.CharRuns);
    return content;
}

void GiveMemoContentBack(TQkVObject& record, TQkTextContent content)
{
    // Every stored run is rewritten from the control's runs; only the per-byte runs depend on the
    // text.
    record.FontRuns.clear();
    for (const TQkFormatRun& run : content.Runs)
        record.FontRuns.push_back(SerializeFormatRun(run));
    // Only records that already had per-byte runs get them back.
    if (record.CharRuns)
        record.CharRuns = RunsByByte(content.Text, content.CharRuns);
}

void StyleMemoControl(TQkTextControl& control, const TQkVObject& record, double zoom, bool alphaPass)
{
    control.SetZoom(zoom);
    control.SetMargins(record.MemoMargins[0], record.MemoMargins[1], record.MemoMargins[2], record.MemoMargins[3]);
    SelectMemoFont(control.DefaultFont(), record);
    // The character background and the box share the memo's brush colour, each with its own style.
    control.DefaultBackBrush().SetColor(record.BrushColor);
    control.DefaultBackBrush().SetStyle(TBrushStyle(record.MemoCharBackStyle));
    control.SetDefaultAlignment(record.TextAlign);
    control.BoxBrush().SetColor(record.BrushColor);
    control.BoxBrush().SetStyle(TBrushStyle(record.BrushStyle));
    control.SetMonochromeDraw(alphaPass);
    control.SetSingleFormat(record.MemoSingleFormat);
    control.SetAutoHeight(record.TextAutoSize);
    control.SetLineSpacing(record.MemoLineSpacing);
    control.FramePen().SetColor(record.MemoBorderColor);
    control.FramePen().SetStyle(TPenStyle(record.MemoBorderStyle));
    // The frame pen is always 1 wide, whatever the zoom.
    control.FramePen().SetWidth(1);
    control.SetFixedCharHeight(record.MemoFixedCharHeight);
}

void TQkVObjectPainter::DrawMemo(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    if (record.MemoHasBitmap && !frame.AlphaPass)
        DrawBitmapObject(frame, frame.BitmapBox());
    // The object being edited gets its bitmap background but no text from here.
    if (frame.Handle == EditedObject)
        return;
    const TRect box = frame.OrderedBox();
    TQkTextControl control(nullptr);
    // Only the vertical zoom is passed, so the text scales with ZoomY.
    StyleMemoControl(control, record, frame.ZoomY, frame.AlphaPass);
    // In the coverage pass the control writes every run in the canvas's own
    // colours: those are the gray of the memo's opacity.
    if (frame.AlphaPass) {
        frame.Canvas.GetHandle()->Font()->SetColor(record.PenColor);
        frame.Canvas.GetHandle()->Brush()->SetColor(record.BrushColor);
    }
    control.SetContent(MemoContentOf(record));
    // Width and height count both corners whatever their order: X1 = 10 and X2 = 4 give a width of
    // 7.
    control.RenderText(frame.Canvas, box.Left, box.Top, std::abs(record.X2 - record.X1) + 1,
                       std::abs(record.Y2 - record.Y1) + 1);
    // Drawing writes the runs back into the record, so every paint rewrites FontRuns.
    GiveMemoContentBack(record, control.TakeContent());
}
