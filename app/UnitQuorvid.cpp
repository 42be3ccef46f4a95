/*
 * Builds and runs the converter's main window: registers the control classes and the form resource
 * once, binds event names to member handlers, and after loading looks up each named component,
 * throwing if any is missing. FormCreate then dresses the window with built-in artwork, fills the
 * output lists and applies the start language. The format list drives the profile lists: a format
 * change refills the encoder, rate, size and bit-rate lists keeping their shown text, and lays out
 * the video and audio panels. SuppressEvents is raised around language loading, closing and
 * destruction so handlers do not act on a half-changed window. Closing writes the language choice
 * to Options.ini.
 */
#include "app/UnitQuorvid.h"

#include <cstdio>

#include "app/ApplicationGlobals.h"
#include "app/ConverterArt.h"
#include "app/CusOutputOptions.h"
#include "app/FormatTable.h"
#include "app/LanguageFiles.h"
#include "app/ListChoice.h"
#include "app/MainWindowRun.h"
#include "app/Messages.h"
#include "app/OpenDocument.h"
#include "app/SkinPainting.h"
#include "app/StartFolder.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPageControl.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqRegistration.h"
#include "controls/TarqSeparator.h"
#include "controls/TarqSpnEdt.h"
#include "controls/TarqTrkBar.h"
#include "controls/aa/AACtrls.h"
#include "controls/png/pngimage.h"
#include "controls/ufrmShadowFrame.h"
#include "engine/EncoderAvailable.h"
#include "engine/FFEncode.h"
#include "engine/MyUtils.h"
#include "engine/decode/FFDecode.h"
#include "imaging/core/BrelvixProc.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/ScopeExit.h"
#include "platform/gfx/ImageList.h"
#include "platform/gfx/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/GraphicControlsRegistration.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StandardControlsRegistration.h"

namespace {

constexpr TColor ShadowGray = 0x808080;
constexpr int32_t TitleFontSize = 11;

// Item 0 is the automatic entry ahead of the given entries, which is why index 0 means automatic
// in these lists and ReplaceAutoItem rewrites item 0.
void FillList(TTarqComboBox& list, const std::vector<std::string>& entries)
{
    TStrings& items = *list.Items();
    items.BeginUpdate();
    items.Clear();
    items.Add(MS_Auto);
    for (const std::string& entry : entries)
        items.Add(entry);
    items.EndUpdate();
}

void RefillKeepingText(TTarqComboBox& list, const std::vector<std::string>& entries)
{
    // The text is read before FillList clears the items, since the clear drops the selection;
    // SelectText then picks the same text among the new items.
    const std::string remembered = list.Text();
    FillList(list, entries);
    SelectText(list, remembered);
}

// Item 0 takes the current automatic text; the selection stays.
void ReplaceAutoItem(TTarqComboBox& list)
{
    // An empty list has no item 0 to replace.
    if (list.Items()->Count() == 0)
        return;
    const int32_t selected = list.ItemIndex();
    list.Items()->SetStrings(0, MS_Auto);
    list.SetItemIndex(selected);
}

// Up and UpAndFocused both load the plain resource; Hot, Down and Disabled load its variants. Each
// loaded bitmap lives only to the end of its statement.
void SetFace(TTarqBmpButton& button, const std::string& resource)
{
    TTarqButtonBitmaps& bitmaps = *button.Bitmaps();
    bitmaps.SetUp(LoadBitmapResource(resource).get());
    bitmaps.SetUpAndFocused(LoadBitmapResource(resource).get());
    bitmaps.SetHot(LoadBitmapResource(HotVariant(resource)).get());
    bitmaps.SetDown(LoadBitmapResource(DownVariant(resource)).get());
    bitmaps.SetDisabled(LoadBitmapResource(DisabledVariant(resource)).get());
}

void SetPicture(TImage& image, const std::string& resource)
{
    image.Picture()->SetGraphic(LoadBitmapResource(resource).get());
}

// One 16 × 16 icon out of the kind-icon strip.
std::unique_ptr<TBitmap> KindIcon(int32_t index)
{
    auto strip = LoadBitmapResource(KindIconsResource);
    auto icon = std::make_unique<TBitmap>(16, 16);
    icon->Canvas()->CopyRect(Rect(0, 0, 16, 16), strip->Canvas(), Rect(16 * index, 0, 16 * index + 16, 16));
    return icon;
}

void NotBold(TFont& font)
{
    // Only bold is removed; the font's other styles are kept.
    TFontStyles style = font.Style();
    style.Exclude(fsBold);
    font.SetStyle(style);
}

} // namespace

// Defined by the build from FrmQuorvid.frm; naming it keeps it in the program.
extern const char* const FormResource_TFRMQUORVID;

void RegisterQuorvidClasses()
{
    // The static local's initializer runs once, on the first call, and C++ makes that thread-safe;
    // later calls do nothing.
    static const bool registered = [] {
        RegisterFormResource("TFRMQUORVID", FormResource_TFRMQUORVID);
        RegisterClass<TFrmQuorvid, TForm>("TFrmQuorvid");
        RegisterStandardControls();
        RegisterGraphicControls();
        RegisterEncoderClasses();
        RegisterAAControls();
        RegisterTarqCommonClasses();
        RegisterTarqPanelClasses();
        RegisterTarqSeparatorClasses();
        RegisterTarqBmpBtnClasses();
        RegisterTarqButtonEditClasses();
        RegisterTarqComboBoxClasses();
        RegisterTarqListViewClasses();
        RegisterTarqTabClasses();
        RegisterTarqRadChkClasses();
        RegisterTarqSpinEditClasses();
        RegisterTarqTrackBarClasses();
        RegisterConverterResources();
        RegisterPngPictureFormat();
        RegisterBrelvixProcClass();
        return true;
    }();
    (void)registered;
}

// Registration runs first, then each handler is bound by name through Handlers(), and the
// TMainWindowRun is made around this window last.
TFrmQuorvid::TFrmQuorvid(TComponent* owner) : TForm(owner)
{
    RegisterQuorvidClasses();
    THandlerTable& handlers = Handlers();
    handlers.Bind("FormCreate", this, &TFrmQuorvid::FormCreate);
    handlers.Bind("FormClose", this, &TFrmQuorvid::FormClose);
    handlers.Bind("LabelFormTopMouseDown", this, &TFrmQuorvid::LabelFormTopMouseDown);
    handlers.Bind("BtnSysMinSizeClick", this, &TFrmQuorvid::BtnSysMinSizeClick);
    handlers.Bind("BtnSysCloseClick", this, &TFrmQuorvid::BtnSysCloseClick);
    handlers.Bind("LabelTitleClick", this, &TFrmQuorvid::LabelTitleClick);
    handlers.Bind("ComboBoxFormatChange", this, &TFrmQuorvid::ComboBoxFormatChange);
    handlers.Bind("EditPathButtonClick", this, &TFrmQuorvid::EditPathButtonClick);
    handlers.Bind("BtnAddClick", this, &TFrmQuorvid::BtnAddClick);
    handlers.Bind("BtnClearClick", this, &TFrmQuorvid::BtnClearClick);
    handlers.Bind("PM_RemoveallClick", this, &TFrmQuorvid::PM_RemoveallClick);
    handlers.Bind("PM_RemoveSelectedClick", this, &TFrmQuorvid::PM_RemoveSelectedClick);
    handlers.Bind("ListViewFilesSelectItem", this, &TFrmQuorvid::ListViewFilesSelectItem);
    handlers.Bind("CheckBoxCutClick", this, &TFrmQuorvid::CheckBoxCutClick);
    handlers.Bind("BtnSetStartClick", this, &TFrmQuorvid::BtnSetStartClick);
    handlers.Bind("BtnSetEndClick", this, &TFrmQuorvid::BtnSetEndClick);
    handlers.Bind("BtnPrvKeyFrameClick", this, &TFrmQuorvid::BtnPrvKeyFrameClick);
    handlers.Bind("BtnNextFrameClick", this, &TFrmQuorvid::BtnNextFrameClick);
    handlers.Bind("BtnNextKeyFrameClick", this, &TFrmQuorvid::BtnNextKeyFrameClick);
    handlers.Bind("TrackBarPlayChange", this, &TFrmQuorvid::TrackBarPlayChange);
    handlers.Bind("TrackBarPlayKeyDown", this, &TFrmQuorvid::TrackBarPlayKeyDown);
    handlers.Bind("BtnPreviewClick", this, &TFrmQuorvid::BtnPreviewClick);
    handlers.Bind("PM_OutputVideoClick", this, &TFrmQuorvid::PM_OutputVideoClick);
    handlers.Bind("ImagePlayClick", this, &TFrmQuorvid::ImagePlayClick);
    handlers.Bind("ComboBoxFrameSizeChange", this, &TFrmQuorvid::ComboBoxFrameSizeChange);
    handlers.Bind("CheckBoxWatermarkClick", this, &TFrmQuorvid::CheckBoxWatermarkClick);
    handlers.Bind("EditPathWatermarkButtonClick", this, &TFrmQuorvid::EditPathWatermarkButtonClick);
    handlers.Bind("EditPathWatermarkChange", this, &TFrmQuorvid::EditPathWatermarkChange);
    handlers.Bind("ComboBoxPostionChange", this, &TFrmQuorvid::ComboBoxPostionChange);
    handlers.Bind("SpinEditXChange", this, &TFrmQuorvid::SpinEditXChange);
    handlers.Bind("ComboBoxRotateChange", this, &TFrmQuorvid::ComboBoxRotateChange);
    Conversion = std::make_unique<TMainWindowRun>(*this);
}

TFrmQuorvid::~TFrmQuorvid()
{
    // The rows point at records_, and the list's events reach the window's
    // members: the components go while the window is whole, and quietly.
    SuppressEvents = true;
    DestroyComponents();
}

template <class T>
T* TFrmQuorvid::Find(const char* name) const
{
    // A missing name and a component of another type both throw EComponentError naming it, so a
    // form resource that does not match the code fails in FormCreate instead of later at a null
    // pointer.
    auto* component = dynamic_cast<T*>(FindComponent(name));
    if (!component)
        throw CreateFmt<EComponentError>("The form resource lacks %s", std::string(name));
    return component;
}

// FormCreate calls this first; every other member reached through these pointers needs it done.
void TFrmQuorvid::FindComponents()
{
    ImageBk = Find<TImage>("ImageBk");
    LabelFormTop = Find<TLabel>("LabelFormTop");
    LabelTitle = Find<TAALabel>("LabelTitle");
    ImageBkPic = Find<TImage>("ImageBkPic");
    LabelFile = Find<TLabel>("LabelFile");
    ImageInfo = Find<TImage>("ImageInfo");
    LabelLanguage = Find<TAALabel>("LabelLanguage");
    ImageLanguage = Find<TImage>("ImageLanguage");
    PanelFace = Find<TTarqPanel>("PanelFace");
    BtnSysMinSize = Find<TTarqBmpButton>("BtnSysMinSize");
    BtnSysClose = Find<TTarqBmpButton>("BtnSysClose");
    DIVidirov = Find<VIDArarozo>("DIVidirov");
    DIVidirovDo = Find<VIDArarozo>("DIVidirovDo");
    OpenDialogVideo = Find<TOpenDialog>("OpenDialogVideo");
    OpenDialogWM = Find<TOpenDialog>("OpenDialogWM");
    PopupMenuRemove = Find<TPopupMenu>("PopupMenuRemove");
    PopupMenuPreview = Find<TPopupMenu>("PopupMenuPreview");
    PM_OutputVideo = Find<TMenuItem>("PM_OutputVideo");
    PM_SourceVideo = Find<TMenuItem>("PM_SourceVideo");
    ImageList16 = Find<TImageList>("ImageList16");
    ImageListLanguage = Find<TImageList>("ImageListLanguage");
    PanelSource = Find<TTarqPanel>("PanelSource");
    PanelSourceTop = Find<TTarqPanel>("PanelSourceTop");
    PanelSourceBtm = Find<TTarqPanel>("PanelSourceBtm");
    PanelViewBk = Find<TTarqPanel>("PanelViewBk");
    PanelPlayBk = Find<TTarqPanel>("PanelPlayBk");
    ImageViewBk = Find<TImage>("ImageViewBk");
    ImagePlay = Find<TImage>("ImagePlay");
    ImageWatermark = Find<TImage>("ImageWatermark");
    BrelvixProc = Find<TBrelvixProc>("BrelvixProc");
    ListViewFiles = Find<TTarqListView>("ListViewFiles");
    TrackBarPlay = Find<TTarqTrackBar>("TrackBarPlay");
    LabelSource = Find<TLabel>("LabelSource");
    LabelPTS = Find<TLabel>("LabelPTS");
    BtnAdd = Find<TTarqBmpButton>("BtnAdd");
    BtnClear = Find<TTarqBmpButton>("BtnClear");
    BtnPrvKeyFrame = Find<TTarqBmpButton>("BtnPrvKeyFrame");
    BtnNextFrame = Find<TTarqBmpButton>("BtnNextFrame");
    BtnNextKeyFrame = Find<TTarqBmpButton>("BtnNextKeyFrame");
    BtnPreview = Find<TTarqBmpButton>("BtnPreview");
    PanelOutput = Find<TTarqPanel>("PanelOutput");
    PanelVideo = Find<TTarqPanel>("PanelVideo");
    PanelAudio = Find<TTarqPanel>("PanelAudio");
    LabelOutput = Find<TLabel>("LabelOutput");
    LabelVideo = Find<TLabel>("LabelVideo");
    LabelAudio = Find<TLabel>("LabelAudio");
    ImageVideo = Find<TImage>("ImageVideo");
    ImageAudio = Find<TImage>("ImageAudio");
    BtnSave = Find<TTarqBmpButton>("BtnSave");
    BtnSetStart = Find<TTarqBmpButton>("BtnSetStart");
    BtnSetEnd = Find<TTarqBmpButton>("BtnSetEnd");
    EditPath = Find<TTarqButtonEdit>("EditPath");
    ComboBoxFormat = Find<TTarqComboBox>("ComboBoxFormat");
    ComboBoxEncoder = Find<TTarqComboBox>("ComboBoxEncoder");
    ComboBoxFrameSize = Find<TTarqComboBox>("ComboBoxFrameSize");
    ComboBoxVideoBitRate = Find<TTarqComboBox>("ComboBoxVideoBitRate");
    ComboBoxFrameRate = Find<TTarqComboBox>("ComboBoxFrameRate");
    ComboBoxAspectRatio = Find<TTarqComboBox>("ComboBoxAspectRatio");
    ComboBoxAudioEncoder = Find<TTarqComboBox>("ComboBoxAudioEncoder");
    ComboBoxAudioBitRate = Find<TTarqComboBox>("ComboBoxAudioBitRate");
    ComboBoxAudioSR = Find<TTarqComboBox>("ComboBoxAudioSR");
    ComboBoxAudioChannel = Find<TTarqComboBox>("ComboBoxAudioChannel");
    ComboBoxPostion = Find<TTarqComboBox>("ComboBoxPostion");
    ComboBoxRotate = Find<TTarqComboBox>("ComboBoxRotate");
    CheckBoxStretch = Find<TTarqCheckBox>("CheckBoxStretch");
    CheckBoxCut = Find<TTarqCheckBox>("CheckBoxCut");
    CheckBoxWatermark = Find<TTarqCheckBox>("CheckBoxWatermark");
    EditPathWatermark = Find<TTarqButtonEdit>("EditPathWatermark");
    SpinEditX = Find<TTarqSpinEdit>("SpinEditX");
    SpinEditY = Find<TTarqSpinEdit>("SpinEditY");
    LabelRotate = Find<TLabel>("LabelRotate");
    LabelStart = Find<TLabel>("LabelStart");
    LabelEnd = Find<TLabel>("LabelEnd");
    PM_Removeall = Find<TMenuItem>("PM_Removeall");
    PM_RemoveSelected = Find<TMenuItem>("PM_RemoveSelected");
    PM_RemoveUnselected = Find<TMenuItem>("PM_RemoveUnselected");
    PageControlVideo = Find<TTarqPageControl>("PageControlVideo");
}

// The form resource holds no pictures: they come from the program's own artwork.
void TFrmQuorvid::AssignArtwork()
{
    SetPicture(*ImageBkPic, SkinResource);
    SetPicture(*ImageInfo, InfoResource);
    ImageVideo->Picture()->SetGraphic(KindIcon(0).get());
    ImageAudio->Picture()->SetGraphic(KindIcon(1).get());
    // The size is set before AddMasked so the kind-icon strip is split into 16-pixel images;
    // clOlive is taken as the transparent color.
    ImageList16->SetWidth(16);
    ImageList16->SetHeight(16);
    ImageList16->AddMasked(LoadBitmapResource(KindIconsResource).get(), clOlive);
    SetFace(*BtnSysMinSize, MinimizeResource);
    SetFace(*BtnSysClose, CloseResource);
    // These six buttons share one face.
    for (TTarqBmpButton* button : {BtnAdd, BtnClear, BtnSave, BtnPreview, BtnSetStart, BtnSetEnd})
        SetFace(*button, ButtonResource);
    SetFace(*BtnPrvKeyFrame, PrevKeyResource);
    SetFace(*BtnNextFrame, NextFrameResource);
    SetFace(*BtnNextKeyFrame, NextKeyResource);
}

// The bitmap is sized to the image before the skin is painted into it; the window region then
// comes from the image's bounds and gives the window its shape.
void TFrmQuorvid::PaintBackground()
{
    TBitmap* background = ImageBk->Picture()->Bitmap();
    background->SetSize(ImageBk->Width(), ImageBk->Height());
    PaintSkin(*background->Canvas(), *ImageBkPic->Picture()->Bitmap(), ImageBk->Height(), ImageBk->Width());
    ImageBk->Invalidate();
    SetWindowRgn(SkinRegion(ImageBk->BoundsRect()));
}

void TFrmQuorvid::FormCreate(TObject*)
{
    FindComponents();
    ApplicationFolder = ProgramFolderOf(ModuleFileNameWide());
    for (TTarqPanel* panel : {PanelFace, PanelSource, PanelOutput, PanelPlayBk, PanelSourceBtm})
        panel->SetDoubleBuffered(true);
    AssignArtwork();
    // These four buttons take their Up face as the Disabled face, replacing the variant
    // AssignArtwork set, so they look the same when disabled.
    for (TTarqBmpButton* button : {BtnAdd, BtnClear, BtnSave, BtnPreview})
        button->Bitmaps()->SetDisabled(button->Bitmaps()->Up());
    // Needs AssignArtwork first, since it paints from ImageBkPic's bitmap.
    PaintBackground();
    Application()->SetIcon(MakeProgramIcon());
    // The shadow has no owner; FormClose frees it.
    shadow_ = std::make_unique<TFormShadow>(nullptr);
    shadow_->AttachForm(this);
    shadow_->SetShadowColor(ShadowGray);
    frameBitmap_ = std::make_unique<TBitmap>();
    workBitmap_ = std::make_unique<TQkBitmap>();
    BrelvixProc->AttachBitmap(workBitmap_.get());
    SyncingBar = false;
    // The flag is lowered before FillOutputLists so the ComboBoxFormatChange it runs is not
    // skipped.
    SuppressEvents = false;
    Duration = 0;
    PreviewScaleX = PreviewScaleY = 1.0;
    EditPath->SetText(DefaultOutputFolder());
    // FillOutputLists sets the default format row that the next line reads.
    FillOutputLists();
    const int32_t row = ComboBoxFormat->ItemIndex();
    FillFormatLists(FormatTableEntry(row, ftExtension), FormatTableEntry(row, ftKind));
    ImageLanguage->Hide();
    LabelLanguage->Hide();
    // A missing language file changes nothing, and the form resource's texts stay.
    ApplyLanguage(StartLanguage);
    // Runs after the language so the column captions are measured in the language's texts and
    // font.
    FitSourceColumns();
}

void TFrmQuorvid::FormClose(TObject*, TCloseAction&)
{
    // The flag is not lowered again, since the window is going; the decoder is closed before the
    // rows are freed.
    SuppressEvents = true;
    if (DIVidirov->LibrariesLoaded())
        DIVidirov->Decoder()->CloseFile();
    FreeAllRows();
    // Freed here, so DoHide's check skips the shadow from now on.
    shadow_.reset();
    WriteLanguageSetting();
}

void TFrmQuorvid::DoShow()
{
    // The shadow shows after the base show and hides before the base hide; the null check covers
    // calls before FormCreate and after FormClose.
    TForm::DoShow();
    if (shadow_)
        shadow_->SetShadowVisible(true);
}

void TFrmQuorvid::DoHide()
{
    if (shadow_)
        shadow_->SetShadowVisible(false);
    TForm::DoHide();
}

void TFrmQuorvid::LabelFormTopMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t)
{
    // Releases the label's mouse capture and asks the window to move with the mouse, so the window
    // can be dragged by its top label.
    LabelFormTop->SetMouseCapture(false);
    Perform(WM_SYSCOMMAND, SC_DRAGMOVE, 0);
}

void TFrmQuorvid::BtnSysMinSizeClick(TObject*) { Application()->Minimize(); }

void TFrmQuorvid::BtnSysCloseClick(TObject*) { Close(); }

void TFrmQuorvid::LabelTitleClick(TObject*) { OpenDocument(ApplicationFolder + ProductDocument); }

// ---- Output lists ------------------------------------------------------------

void TFrmQuorvid::FillOutputLists()
{
    // One entry per format table row, in its display text.
    TStrings& formats = *ComboBoxFormat->Items();
    formats.BeginUpdate();
    formats.Clear();
    for (int32_t row = 0; row < FormatTableRows; ++row)
        formats.Add(FormatTableEntry(row, ftDisplay));
    formats.EndUpdate();
    ComboBoxFormat->SetItemIndex(DefaultFormatRow);
    // Run by hand to fill the profile lists and layout for the default row.
    ComboBoxFormatChange(ComboBoxFormat);
    const std::pair<TTarqComboBox*, const std::vector<std::string>*> fixedLists[] = {
        {ComboBoxAudioChannel, &AudioChannelEntries()},
        {ComboBoxAudioSR, &SampleRateEntries()},
        {ComboBoxAspectRatio, &AspectRatioEntries()},
        {ComboBoxVideoBitRate, &VideoBitRateEntries()},
    };
    // These lists do not depend on the format and are filled once, starting at item 0, the
    // automatic entry.
    for (const auto& [list, entries] : fixedLists) {
        FillList(*list, *entries);
        list->SetItemIndex(0);
    }
}

void TFrmQuorvid::FillFormatLists(const std::string& extension, const std::string& kind)
{
    // The lists depend on the format's extension and kind and on whether the AMR encoder is
    // available, so BtnAddClick refills them once the libraries load.
    const TProfileLists lists = ProfileLists(extension, kind, EncoderAvailable(AmrEncoderName));
    RefillKeepingText(*ComboBoxEncoder, lists.VideoEncoders);
    RefillKeepingText(*ComboBoxAudioEncoder, lists.AudioEncoders);
    RefillKeepingText(*ComboBoxFrameRate, lists.FrameRates);
    RefillKeepingText(*ComboBoxFrameSize, lists.FrameSizes);
    RefillKeepingText(*ComboBoxAudioBitRate, lists.AudioBitRates);
}

void TFrmQuorvid::ComboBoxFormatChange(TObject*)
{
    // Skipped while suppressed, so RestoreOutputChoices and ApplyLanguage do not set it off; the
    // current row's format column changes only for a valid record.
    if (SuppressEvents)
        return;
    const int32_t row = ComboBoxFormat->ItemIndex();
    FillFormatLists(FormatTableEntry(row, ftExtension), FormatTableEntry(row, ftKind));
    LayOutForProfile();
    if (CurrentRow && RecordOf(*CurrentRow).Valid)
        CurrentRow->SubItems()->SetStrings(0, ComboBoxFormat->Text());
    RefreshPreview();
}

void TFrmQuorvid::LayOutForProfile()
{
    const int32_t row = ComboBoxFormat->ItemIndex();
    const std::string extension = FormatTableEntry(row, ftExtension);
    // Audio-only kinds hide the video panel and move the audio panel up into its place; other
    // kinds put the audio panel back at AudioPanelTop.
    if (IsAudioKind(FormatTableEntry(row, ftKind))) {
        PanelVideo->Hide();
        PanelAudio->SetTop(PanelVideo->Top());
    } else {
        PanelVideo->Show();
        PanelAudio->Show();
        PanelAudio->SetTop(AudioPanelTop);
    }
    // Rotation is disabled for the "3gp" extension.
    ComboBoxRotate->SetEnabled(extension != "3gp");
}

void TFrmQuorvid::EditPathButtonClick(TObject*)
{
    TFolderBrowser browser(nullptr);
    // The browser starts at the current folder only if it exists, and a chosen folder that does
    // not exist is ignored.
    if (DirectoryExists(EditPath->Text()))
        browser.SetFolder(EditPath->Text());
    if (browser.Execute() && DirectoryExists(browser.Folder()))
        EditPath->SetText(browser.Folder());
}

void TFrmQuorvid::ResetOutputChoices()
{
    // Back to item 0; the format, encoder and aspect ratio lists are left as they are.
    for (TTarqComboBox* list : {ComboBoxFrameSize, ComboBoxVideoBitRate, ComboBoxFrameRate, ComboBoxRotate,
                                ComboBoxAudioBitRate, ComboBoxAudioSR, ComboBoxAudioChannel})
        list->SetItemIndex(0);
}

// ---- Language ----------------------------------------------------------------

std::array<TTarqComboBox*, 9> TFrmQuorvid::AutoLists() const
{
    // The nine lists filled through FillList, whose item 0 is the automatic entry.
    return {ComboBoxEncoder,      ComboBoxFrameSize,    ComboBoxVideoBitRate, ComboBoxFrameRate,   ComboBoxAspectRatio,
            ComboBoxAudioEncoder, ComboBoxAudioBitRate, ComboBoxAudioSR,      ComboBoxAudioChannel};
}

void TFrmQuorvid::ApplyLanguage(uint8_t index)
{
    const std::string file = ApplicationFolder + LanguageFileName(index);
    if (!FileExists(file))
        return;
    SuppressEvents = true;
    const TScopeExit endSuppress([&] { SuppressEvents = false; });
    // Index 0 is stored as 1, so WriteLanguageSetting never records 0; the file loaded is still
    // the one for index 0.
    LanguageIndex = index == 0 ? 1 : index;
    // The file may replace the items of these lists; their choices stay.
    const int32_t placement = ComboBoxPostion->ItemIndex();
    const int32_t channels = ComboBoxAudioChannel->ItemIndex();
    TIniFile languageFile(file);
    LoadMessages(languageFile);
    LoadDialogTexts(languageFile);
    LoadFormLanguage(*this, file);
    ComboBoxPostion->SetItemIndex(placement);
    ComboBoxAudioChannel->SetItemIndex(channels);
    // After the file has loaded MS_Auto, item 0 of each of these lists takes the new text.
    for (TTarqComboBox* list : AutoLists())
        ReplaceAutoItem(*list);
    // Preview tag 1 means the source preview; the caption joins MS_Preview with that mode's menu
    // caption.
    const TMenuItem* mode = BtnPreview->Tag() == 1 ? PM_SourceVideo : PM_OutputVideo;
    BtnPreview->SetCaption(MS_Preview + " - " + mode->Caption());
    // Tag 0 means no file is shown yet; OpenAndShow sets 1.
    if (LabelFile->Tag() == 0)
        LabelFile->SetCaption(MS_Ready);
    ApplyLanguageFonts();
}

void TFrmQuorvid::ApplyLanguageFonts()
{
    // The form font comes from the language; the two titles keep size 11, and the start, end,
    // video and audio captions follow the form's font size.
    Application()->SetTitle(ProductName);
    LabelTitle->SetCaption(ProductTitle);
    Font()->SetName(LanguageFontName);
    Font()->SetSize(LanguageFontSize);
    for (TControl* title : {static_cast<TControl*>(LabelTitle), static_cast<TControl*>(LabelLanguage)}) {
        title->Font()->SetName(Font()->Name());
        title->Font()->SetSize(TitleFontSize);
    }
    for (TControl* label : {static_cast<TControl*>(LabelSource), static_cast<TControl*>(LabelOutput)})
        label->Font()->SetName(LanguageFontName);
    for (TTarqBmpButton* button : {BtnAdd, BtnClear, BtnSave}) {
        button->Font()->SetName(LanguageFontName);
        NotBold(*button->Font());
    }
    for (TTarqBmpButton* button : {BtnSetStart, BtnSetEnd}) {
        button->Font()->SetName(LanguageFontName);
        button->Font()->SetSize(Font()->Size());
    }
    for (TLabel* label : {LabelVideo, LabelAudio}) {
        label->Font()->SetName(Font()->Name());
        label->Font()->SetSize(Font()->Size());
        NotBold(*label->Font());
    }
}

void TFrmQuorvid::WriteLanguageSetting()
{
    try {
        // Written to Options.ini in the program's folder, under section LANGUAGE, key Default.
        TIniFile options(ApplicationFolder + "Options.ini");
        options.WriteInteger("LANGUAGE", "Default", LanguageIndex);
    } catch (const Exception& error) {
        // The setting is only a record, never read back: a folder that takes no
        // file or a full disk must not keep the window from closing, and the old
        // file stays whole.
        std::fprintf(stderr, "converter: the language setting was not recorded: %s\n", error.what());
    }
}
