/*
 * Runs a dialog that previews save settings for an image file. The constructor registers the
 * embedded form resource, the control classes and the named handlers. FormCreate then finds every
 * control by name, so each later handler can rely on those pointers. The first activation shows
 * the pages that PreviewPages and the file type choose, copies IOParams into the Working copy and
 * builds the preview. A page change reloads Working and either updates the preview or marks it
 * outdated. Button1 and Button4 write Working back to IOParams for the active page, and Brelvix2
 * follows Brelvix1's zoom and scroll.
 */
#include "imaging/views/previews/IOPreviews.h"

#include <array>
#include <cmath>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/dialogs/QkDialogBackgrounds.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/QkPreviewChoices.h"
#include "imaging/views/previews/QkPreviewPages.h"
#include "imaging/views/previews/QkViewClassRegistration.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Font.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommonControlsRegistration.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GraphicControlsRegistration.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StandardControlsRegistration.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UpDown.h"

// The embedded form resource; naming it keeps it in the program.
extern const char* const FormResource_TFIOPREVIEWS;

namespace {

// FormCreate applies this thumb length to the three track bars TrackBar13, TrackBar2 and
// TrackBar1.
constexpr int32_t TrackBarThumbLength = 10;
// FormActivate applies this to both views, drawn with a solid brush.
constexpr int32_t PreviewChessboardSize = 12;
// Where the simplified form puts the size captions, their values and Lock
// Preview (302 at 96 pixels per inch).
constexpr int32_t SimplifiedSizeCaptionTop = 61;
// This sits 16 pixels below SimplifiedSizeCaptionTop (77 - 61).
constexpr int32_t SimplifiedSizeValueTop = 77;
// This is a factor, not a pixel count: ShowSimplifiedLayout multiplies it by ScreenDpiY and
// truncates, so the check box's top follows the screen's vertical resolution.
constexpr double SimplifiedLockPreviewTop = 3.1458333;

// Looks the component up by name and casts it to T. A missing name and a component of another
// class both throw EComponentError, so a form resource that does not match this code fails during
// set-up instead of leaving a null pointer for a later handler.
template <class T>
T* FindAs(TComponent& owner, const char* name)
{
    auto* found = dynamic_cast<T*>(owner.FindComponent(name));
    if (found == nullptr)
        throw CreateFmt<EComponentError>("The form resource lacks %s", name);
    return found;
}

} // namespace

// The form resource is registered only when none is registered under that name yet, so a second
// instance of the dialog reuses it. The control classes are registered before the form is built
// from the resource.
TfIOPreviews::TfIOPreviews(TComponent* owner) : TForm(owner)
{
    if (!FindFormResource("TFIOPREVIEWS"))
        RegisterFormResource("TFIOPREVIEWS", FormResource_TFIOPREVIEWS);
    RegisterGraphicControls();
    RegisterStandardControls();
    RegisterCommonControls();
    RegisterBrelvixViewClass();
    BindHandlers();
}

// Each entry pairs a handler name with the member that runs for it, so a new handler needs its own
// entry here.
void TfIOPreviews::BindHandlers()
{
    THandlerTable& h = Handlers();
    h.Bind("FormCreate", this, &TfIOPreviews::FormCreate);
    h.Bind("FormActivate", this, &TfIOPreviews::FormActivate);
    h.Bind("FormResize", this, &TfIOPreviews::FormResize);
    h.Bind("PageControl1Changing", this, &TfIOPreviews::PageControl1Changing);
    h.Bind("PageControl1Change", this, &TfIOPreviews::PageControl1Change);
    h.Bind("Brelvix1ViewChange", this, &TfIOPreviews::Brelvix1ViewChange);
    h.Bind("Brelvix1Progress", this, &TfIOPreviews::Brelvix1Progress);
    h.Bind("SpeedButton1Click", this, &TfIOPreviews::SpeedButton1Click);
    h.Bind("Button3Click", this, &TfIOPreviews::Button3Click);
    h.Bind("Button1Click", this, &TfIOPreviews::Button1Click);
    h.Bind("Button4Click", this, &TfIOPreviews::Button4Click);
    h.Bind("TrackBar13Change", this, &TfIOPreviews::TrackBar13Change);
    h.Bind("Edit22Change", this, &TfIOPreviews::Edit22Change);
    h.Bind("TrackBar2Change", this, &TfIOPreviews::TrackBar2Change);
    h.Bind("Edit16Change", this, &TfIOPreviews::Edit16Change);
    h.Bind("ComboBox2Click", this, &TfIOPreviews::ComboBox2Click);
    h.Bind("ComboBox16Change", this, &TfIOPreviews::ComboBox16Change);
    h.Bind("ComboBox5Click", this, &TfIOPreviews::ComboBox5Click);
    h.Bind("ComboBox18Change", this, &TfIOPreviews::ComboBox18Change);
    h.Bind("ComboBox6Change", this, &TfIOPreviews::ComboBox6Change);
    h.Bind("ComboBox8Change", this, &TfIOPreviews::ComboBox8Change);
    h.Bind("ComboBox10Change", this, &TfIOPreviews::ComboBox10Change);
    h.Bind("ComboBox14Click", this, &TfIOPreviews::ComboBox14Click);
    h.Bind("TrackBar1Change", this, &TfIOPreviews::TrackBar1Change);
    h.Bind("Edit15Change", this, &TfIOPreviews::Edit15Change);
    h.Bind("Panel3Click", this, &TfIOPreviews::Panel3Click);
    h.Bind("Panel4Click", this, &TfIOPreviews::Panel4Click);
    h.Bind("Panel1Click", this, &TfIOPreviews::Panel1Click);
    h.Bind("Panel5Click", this, &TfIOPreviews::Panel5Click);
}

// Every lookup throws when it fails, so once this returns, each control pointer of the form is
// non-null.
void TfIOPreviews::FindControls()
{
    Image1 = FindAs<TImage>(*this, "Image1");
    Label1 = FindAs<TLabel>(*this, "Label1");
    Label2 = FindAs<TLabel>(*this, "Label2");
    Brelvix1 = FindAs<TBrelvixView>(*this, "Brelvix1");
    Brelvix2 = FindAs<TBrelvixView>(*this, "Brelvix2");
    ProgressBar1 = FindAs<TProgressBar>(*this, "ProgressBar1");
    PageControl1 = FindAs<TPageControl>(*this, "PageControl1");
    Button1 = FindAs<TButton>(*this, "Button1");
    Button2 = FindAs<TButton>(*this, "Button2");
    Button3 = FindAs<TButton>(*this, "Button3");
    Button4 = FindAs<TButton>(*this, "Button4");
    chkLockPreview = FindAs<TCheckBox>(*this, "chkLockPreview");
    ColorDialog1 = FindAs<TColorDialog>(*this, "ColorDialog1");
    FindPageControls();
}

void TfIOPreviews::FindPageControls()
{
    TabSheetJPEG1 = FindAs<TTabSheet>(*this, "TabSheetJPEG1");
    TrackBar13 = FindAs<TTrackBar>(*this, "TrackBar13");
    Edit22 = FindAs<TEdit>(*this, "Edit22");
    GroupBox5 = FindAs<TGroupBox>(*this, "GroupBox5");
    ComboBox1 = FindAs<TComboBox>(*this, "ComboBox1");
    Edit23 = FindAs<TEdit>(*this, "Edit23");
    UpDown11 = FindAs<TUpDown>(*this, "UpDown11");
    ComboBox13 = FindAs<TComboBox>(*this, "ComboBox13");
    CheckBox2 = FindAs<TCheckBox>(*this, "CheckBox2");
    CheckBox3 = FindAs<TCheckBox>(*this, "CheckBox3");
    Label4 = FindAs<TLabel>(*this, "Label4");
    Label25 = FindAs<TLabel>(*this, "Label25");
    TabSheetJPEG2 = FindAs<TTabSheet>(*this, "TabSheetJPEG2");
    TrackBar2 = FindAs<TTrackBar>(*this, "TrackBar2");
    Edit16 = FindAs<TEdit>(*this, "Edit16");
    Label74 = FindAs<TLabel>(*this, "Label74");
    Label76 = FindAs<TLabel>(*this, "Label76");
    TabSheetTIFF1 = FindAs<TTabSheet>(*this, "TabSheetTIFF1");
    ComboBox2 = FindAs<TComboBox>(*this, "ComboBox2");
    Edit1 = FindAs<TEdit>(*this, "Edit1");
    UpDown1 = FindAs<TUpDown>(*this, "UpDown1");
    ComboBox3 = FindAs<TComboBox>(*this, "ComboBox3");
    ComboBox4 = FindAs<TComboBox>(*this, "ComboBox4");
    GroupBox1 = FindAs<TGroupBox>(*this, "GroupBox1");
    Edit2 = FindAs<TEdit>(*this, "Edit2");
    Edit3 = FindAs<TEdit>(*this, "Edit3");
    Edit4 = FindAs<TEdit>(*this, "Edit4");
    Edit5 = FindAs<TEdit>(*this, "Edit5");
    Edit6 = FindAs<TEdit>(*this, "Edit6");
    Edit7 = FindAs<TEdit>(*this, "Edit7");
    Edit8 = FindAs<TEdit>(*this, "Edit8");
    Label11 = FindAs<TLabel>(*this, "Label11");
    Label18 = FindAs<TLabel>(*this, "Label18");
    TabSheetTIFF2 = FindAs<TTabSheet>(*this, "TabSheetTIFF2");
    ComboBox16 = FindAs<TComboBox>(*this, "ComboBox16");
    ComboBox17 = FindAs<TComboBox>(*this, "ComboBox17");
    Label78 = FindAs<TLabel>(*this, "Label78");
    Label80 = FindAs<TLabel>(*this, "Label80");
    TabSheetGIF1 = FindAs<TTabSheet>(*this, "TabSheetGIF1");
    Edit9 = FindAs<TEdit>(*this, "Edit9");
    UpDown2 = FindAs<TUpDown>(*this, "UpDown2");
    ComboBox5 = FindAs<TComboBox>(*this, "ComboBox5");
    CheckBox4 = FindAs<TCheckBox>(*this, "CheckBox4");
    Label34 = FindAs<TLabel>(*this, "Label34");
    Panel3 = FindAs<TPanel>(*this, "Panel3");
    CheckBox5 = FindAs<TCheckBox>(*this, "CheckBox5");
    Panel4 = FindAs<TPanel>(*this, "Panel4");
    GroupBox2 = FindAs<TGroupBox>(*this, "GroupBox2");
    Edit10 = FindAs<TEdit>(*this, "Edit10");
    Edit11 = FindAs<TEdit>(*this, "Edit11");
    Edit12 = FindAs<TEdit>(*this, "Edit12");
    Label28 = FindAs<TLabel>(*this, "Label28");
    Label30 = FindAs<TLabel>(*this, "Label30");
    TabSheetGIF2 = FindAs<TTabSheet>(*this, "TabSheetGIF2");
    ComboBox18 = FindAs<TComboBox>(*this, "ComboBox18");
    Label84 = FindAs<TLabel>(*this, "Label84");
    Label86 = FindAs<TLabel>(*this, "Label86");
    TabSheetBMP1 = FindAs<TTabSheet>(*this, "TabSheetBMP1");
    ComboBox6 = FindAs<TComboBox>(*this, "ComboBox6");
    ComboBox7 = FindAs<TComboBox>(*this, "ComboBox7");
    Label40 = FindAs<TLabel>(*this, "Label40");
    Label42 = FindAs<TLabel>(*this, "Label42");
    TabSheetPCX1 = FindAs<TTabSheet>(*this, "TabSheetPCX1");
    ComboBox8 = FindAs<TComboBox>(*this, "ComboBox8");
    ComboBox9 = FindAs<TComboBox>(*this, "ComboBox9");
    Label46 = FindAs<TLabel>(*this, "Label46");
    Label48 = FindAs<TLabel>(*this, "Label48");
    TabSheetPNG1 = FindAs<TTabSheet>(*this, "TabSheetPNG1");
    ComboBox10 = FindAs<TComboBox>(*this, "ComboBox10");
    Label54 = FindAs<TLabel>(*this, "Label54");
    Panel1 = FindAs<TPanel>(*this, "Panel1");
    GroupBox3 = FindAs<TGroupBox>(*this, "GroupBox3");
    ComboBox11 = FindAs<TComboBox>(*this, "ComboBox11");
    CheckBox6 = FindAs<TCheckBox>(*this, "CheckBox6");
    ComboBox12 = FindAs<TComboBox>(*this, "ComboBox12");
    Label51 = FindAs<TLabel>(*this, "Label51");
    Label53 = FindAs<TLabel>(*this, "Label53");
    TabSheetTGA1 = FindAs<TTabSheet>(*this, "TabSheetTGA1");
    ComboBox14 = FindAs<TComboBox>(*this, "ComboBox14");
    Label63 = FindAs<TLabel>(*this, "Label63");
    Panel5 = FindAs<TPanel>(*this, "Panel5");
    CheckBox1 = FindAs<TCheckBox>(*this, "CheckBox1");
    Label64 = FindAs<TLabel>(*this, "Label64");
    Edit13 = FindAs<TEdit>(*this, "Edit13");
    Label65 = FindAs<TLabel>(*this, "Label65");
    Edit14 = FindAs<TEdit>(*this, "Edit14");
    Label59 = FindAs<TLabel>(*this, "Label59");
    Label61 = FindAs<TLabel>(*this, "Label61");
    TabSheetJ20001 = FindAs<TTabSheet>(*this, "TabSheetJ20001");
    TrackBar1 = FindAs<TTrackBar>(*this, "TrackBar1");
    Edit15 = FindAs<TEdit>(*this, "Edit15");
    Label71 = FindAs<TLabel>(*this, "Label71");
    ComboBox15 = FindAs<TComboBox>(*this, "ComboBox15");
    Label68 = FindAs<TLabel>(*this, "Label68");
    Label70 = FindAs<TLabel>(*this, "Label70");
}

// ---- Creation and set-up ----

void TfIOPreviews::FormCreate(TObject*)
{
    // This must come first, because every following line dereferences the pointers it fills.
    FindControls();
    // Starting false lets FormActivate's one-time set-up run on the first activation.
    Activated = false;
    BWByThreshold = true;
    for (TBrelvixView* view : {Brelvix1, Brelvix2}) {
        TFont& font = *view->GetIO().PreviewFont();
        font.SetName("MS Sans Serif");
        font.SetColor(clWindowText);
        font.SetHeight(-11);
        font.SetStyle({});
    }
    CancelCaption = "&Cancel";
    // The result is the library's own bitmap, so a copy that memory refuses
    // shows as such instead of failing in the platform bitmap.
    Brelvix2->SetLegacyBitmap(false);
    for (TTrackBar* bar : {TrackBar13, TrackBar2, TrackBar1})
        bar->SetThumbLength(TrackBarThumbLength);
    // The colour panels show their own colour.
    for (TPanel* panel : {Panel1, Panel3, Panel4, Panel5}) {
        panel->SetBevelOuter(bvLowered);
        panel->SetParentBackground(false);
    }
    // Button4 starts disabled; PageControl1Change and Button4Click disable it again.
    Button4->SetEnabled(false);
}

// Runs once: activation comes back whenever a colour or palette picker
// closes, and setting up again would reload the working copy over the
// user's edits.
void TfIOPreviews::FormActivate(TObject*)
{
    if (Activated)
        return;
    // ControlsReady is cleared by PageControl1Changing while the pages switch, and set again here
    // and in PageControl1Change.
    ControlsReady = true;
    chkLockPreview->SetChecked(DefaultLockPreview);
    // A checked Lock Preview makes page changes rebuild the preview at once, so the manual update
    // button Button3 is enabled only while the box is unchecked.
    Button3->SetEnabled(!chkLockPreview->Checked());
    // ShowPages picks the active page before LoadParams and ShowParams run. It leaves the page
    // control hidden, and the line below shows it again.
    ShowPages();
    FillCompressionLists();
    for (TBrelvixView* view : {Brelvix1, Brelvix2}) {
        view->SetChessboardSize(PreviewChessboardSize);
        view->SetChessboardBrushStyle(bsSolid);
    }
    PageControl1->SetVisible(true);
    LoadParams();
    ShowParams();
    Brelvix1->Fit();
    // The fitted source paints now; input waiting in the queue is left for
    // the dialog's own loop.
    Repaint();
    // Called directly so the first page gets the same handling as a user's switch: Working is
    // reloaded, the page is shown, the preview is updated or marked outdated, and Button4 is
    // disabled.
    PageControl1Change(PageControl1);
    Activated = true;
    // This runs whether or not Lock Preview is checked, so the dialog always opens with a preview.
    UpdatePreview();
    // The keyboard starts at the first control, as in any dialog.
    SelectFirst();
}

// A page's tab is visible when PreviewPages holds AllPagesBit or that page's own bit. Among the
// visible pages, the last one in list order whose bit is in the format's DialogPage becomes
// active. For example, when two visible pages both match, the later one wins; when none matches,
// the previous active page stays.
void TfIOPreviews::ShowPages()
{
    PageControl1->SetVisible(false);
    // Hiding every tab leaves the control without a page; without a page
    // of the format it keeps the one it had, when that one is offered.
    TTabSheet* active = PageControl1->ActivePage();
    for (int32_t i = 0; i < PageControl1->PageCount(); ++i)
        PageControl1->Pages(i)->SetTabVisible(false);
    // With no IOParams there is no format, so no page can win and the previous active page is
    // kept.
    const TQkFileFormatInfo* format = IOParams != nullptr ? FindFileFormat(IOParams->FileType) : nullptr;
    for (const TQkPreviewPageInfo& info : PreviewPagesOfMode(Simplified)) {
        TTabSheet* sheet = this->*info.Sheet;
        const bool visible = (PreviewPages & (AllPagesBit | info.Bit)) != 0;
        sheet->SetTabVisible(visible);
        if (visible && format != nullptr && (format->DialogPage & info.Bit) != 0)
            active = sheet;
    }
    PageControl1->SetActivePage(active);
    if (Simplified)
        ShowSimplifiedLayout();
}

// The simplified form hides the listed controls and moves each page's size captions and values up
// to the fixed tops.
void TfIOPreviews::ShowSimplifiedLayout()
{
    for (const char* name : {"Label54", "Panel1", "GroupBox3", "Label63", "Panel5", "Label64", "Edit13", "Label65",
                             "Edit14", "Label71", "ComboBox15"})
        FindAs<TControl>(*this, name)->SetVisible(false);
    for (const TQkSizeLabels& labels : SimplifiedSizeLabels()) {
        for (const char* caption : {labels.OriginalCaption, labels.CompressedCaption})
            FindAs<TControl>(*this, caption)->SetTop(SimplifiedSizeCaptionTop);
        for (const char* value : {labels.OriginalValue, labels.CompressedValue})
            FindAs<TControl>(*this, value)->SetTop(SimplifiedSizeValueTop);
    }
    chkLockPreview->SetTop(static_cast<int32_t>(std::trunc(ScreenDpiY * SimplifiedLockPreviewTop)));
}

// Both TIFF compression lists get the same names, and which names appear depends on LZW being
// available. An index in these lists must therefore be converted with the same availability flag,
// as TiffCompressionToIndex and IndexToTiffCompression do.
void TfIOPreviews::FillCompressionLists()
{
    for (TComboBox* list : {ComboBox2, ComboBox16}) {
        TStrings& items = *list->Items();
        items.Clear();
        for (const char* name : TiffCompressionNames(TiffLzwAvailable()))
            items.Add(name);
    }
}

// When CurrentTypeBit is requested, the page of IOParams' file type is added. The result is false
// when the mask still equals CurrentTypeBit alone; for example, pages equal to CurrentTypeBit with
// IOParams null give false.
bool TfIOPreviews::SelectPages(uint16_t pages)
{
    PreviewPages = pages;
    if ((pages & CurrentTypeBit) != 0 && IOParams != nullptr)
        PreviewPages |= PageBitOfFileType(IOParams->FileType);
    return PreviewPages != CurrentTypeBit;
}

// LZW counts as available exactly when TiffLzwEncoderHook is set.
bool TfIOPreviews::TiffLzwAvailable() { return static_cast<bool>(TiffLzwEncoderHook); }

int32_t TfIOPreviews::TiffCompressionToIndex(int32_t compression)
{
    return ::TiffCompressionToIndex(compression, TiffLzwAvailable());
}

int32_t TfIOPreviews::IndexToTiffCompression(int32_t index)
{
    return ::IndexToTiffCompression(index, TiffLzwAvailable());
}

// This searches every preview page, not only those of the current mode. When the active sheet
// matches none of them, or there is no active sheet, it answers TiffFull.
TQkPreviewPage TfIOPreviews::ActivePreviewPage() const
{
    TTabSheet* active = PageControl1->ActivePage();
    for (const TQkPreviewPageInfo& info : AllPreviewPages())
        if (this->*info.Sheet == active)
            return info.Page;
    return TQkPreviewPage::TiffFull;
}

// ---- Working copy ----

void TfIOPreviews::LoadParams()
{
    // With IOParams null, Working keeps whatever it held before.
    if (IOParams != nullptr)
        Working.Load(*IOParams);
}

void TfIOPreviews::WriteBack()
{
    // Nothing is written without IOParams or an active page; otherwise Working writes back for the
    // page that ActivePreviewPage reports.
    if (IOParams != nullptr && PageControl1->ActivePage() != nullptr)
        Working.WriteBack(ActivePreviewPage(), *IOParams);
}

// ---- Handlers of the form ----

void TfIOPreviews::FormResize(TObject*)
{
    TBitmap& picture = *Image1->Picture()->Bitmap();
    // Only styles 1 and 2 redraw the background. Any other value returns before Invalidate,
    // leaving the picture as it was.
    switch (DialogsBackgroundStyle) {
    case 1: FillStripedGrayBitmap(picture, Image1->Width(), Image1->Height()); break;
    case 2: FillNoisyGradientBitmap(picture, Image1->Width(), Image1->Height()); break;
    default: return;
    }
    Image1->Invalidate();
}

void TfIOPreviews::PageControl1Changing(TObject*, bool&) { ControlsReady = false; }

void TfIOPreviews::PageControl1Change(TObject*)
{
    ControlsReady = true;
    LoadParams();
    ShowParams();
    // When Lock Preview is unchecked, the preview is not rebuilt here; PreviewOutdated records
    // that it no longer matches the new page.
    if (chkLockPreview->Checked())
        UpdatePreview();
    else
        PreviewOutdated = true;
    Button4->SetEnabled(false);
}

void TfIOPreviews::Brelvix1ViewChange(TObject*, int32_t) { FollowSourceView(); }

void TfIOPreviews::FollowSourceView()
{
    // The paint lock makes Brelvix2 apply the zoom and the scroll position together and paint
    // once, instead of painting between the two changes.
    Brelvix2->BeginPaintLock();
    Brelvix2->ChangeZoom(Brelvix1->ZoomX());
    Brelvix2->SetViewXY(Brelvix1->ViewX(), Brelvix1->ViewY());
    Brelvix2->EndPaintLock();
}

void TfIOPreviews::Brelvix1Progress(TObject*, int32_t percent)
{
    // Integer division by ProgressDivisor, raised to at least 1 so that zero or a negative value
    // cannot divide, plus ProgressOffset. For example, with a divisor of 2 and an offset of 50, 40
    // percent gives 20 + 50 = 70.
    ProgressBar1->SetPosition(percent / std::max(ProgressDivisor, 1) + ProgressOffset);
}

void TfIOPreviews::SpeedButton1Click(TObject*)
{
    // Checking Lock Preview refreshes the preview at once; unchecking it only re-enables Button3.
    if (chkLockPreview->Checked())
        UpdatePreview();
    Button3->SetEnabled(!chkLockPreview->Checked());
}

void TfIOPreviews::Button3Click(TObject*) { UpdatePreview(); }

// Button1 writes back and leaves Button4 as it is, while Button4Click also disables Button4 after
// writing.
void TfIOPreviews::Button1Click(TObject*) { WriteBack(); }

void TfIOPreviews::Button4Click(TObject*)
{
    WriteBack();
    Button4->SetEnabled(false);
}
