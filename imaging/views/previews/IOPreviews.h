#pragma once
// TfIOPreviews: the modal dialog in which the user sets the save parameters
// of one image format while seeing what they do, the source on the left and
// the image as the settings would give it back on the right, with the
// uncompressed and compressed sizes. The input/output component opens it
// (DoPreviews) on its own image and parameters; the form is read from the
// TFIOPREVIEWS resource.

#include <cstdint>
#include <span>
#include <string>

#include "imaging/core/dialogs/QkWordTable.h"
#include "imaging/views/previews/QkPreviewChoices.h"
#include "imaging/views/previews/QkPreviewWorkingCopy.h"
#include "platform/ui/Form.h"

class TBrelvixView;
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TGroupBox;
class TImage;
class TIOParamsVals;
class TLabel;
class TPageControl;
class TPanel;
class TProgressBar;
class TStream;
class TTabSheet;
class TTrackBar;
class TUpDown;

class TfIOPreviews : public TForm {
public:
    explicit TfIOPreviews(TComponent* owner);

    // ---- Form ----
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TBrelvixView* Brelvix1 = nullptr;
    TBrelvixView* Brelvix2 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TPageControl* PageControl1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TCheckBox* chkLockPreview = nullptr;
    TColorDialog* ColorDialog1 = nullptr;
    // ---- JPEG ----
    TTabSheet* TabSheetJPEG1 = nullptr;
    TTrackBar* TrackBar13 = nullptr;
    TEdit* Edit22 = nullptr;
    TGroupBox* GroupBox5 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TEdit* Edit23 = nullptr;
    TUpDown* UpDown11 = nullptr;
    TComboBox* ComboBox13 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TCheckBox* CheckBox3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label25 = nullptr;
    TTabSheet* TabSheetJPEG2 = nullptr;
    TTrackBar* TrackBar2 = nullptr;
    TEdit* Edit16 = nullptr;
    TLabel* Label74 = nullptr;
    TLabel* Label76 = nullptr;
    // ---- TIFF ----
    TTabSheet* TabSheetTIFF1 = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TEdit* Edit1 = nullptr;
    TUpDown* UpDown1 = nullptr;
    TComboBox* ComboBox3 = nullptr;
    TComboBox* ComboBox4 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TEdit* Edit6 = nullptr;
    TEdit* Edit7 = nullptr;
    TEdit* Edit8 = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label18 = nullptr;
    TTabSheet* TabSheetTIFF2 = nullptr;
    TComboBox* ComboBox16 = nullptr;
    TComboBox* ComboBox17 = nullptr;
    TLabel* Label78 = nullptr;
    TLabel* Label80 = nullptr;
    // ---- GIF ----
    TTabSheet* TabSheetGIF1 = nullptr;
    TEdit* Edit9 = nullptr;
    TUpDown* UpDown2 = nullptr;
    TComboBox* ComboBox5 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TLabel* Label34 = nullptr;
    TPanel* Panel3 = nullptr;
    TCheckBox* CheckBox5 = nullptr;
    TPanel* Panel4 = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TEdit* Edit10 = nullptr;
    TEdit* Edit11 = nullptr;
    TEdit* Edit12 = nullptr;
    TLabel* Label28 = nullptr;
    TLabel* Label30 = nullptr;
    TTabSheet* TabSheetGIF2 = nullptr;
    TComboBox* ComboBox18 = nullptr;
    TLabel* Label84 = nullptr;
    TLabel* Label86 = nullptr;
    // ---- BMP, PCX ----
    TTabSheet* TabSheetBMP1 = nullptr;
    TComboBox* ComboBox6 = nullptr;
    TComboBox* ComboBox7 = nullptr;
    TLabel* Label40 = nullptr;
    TLabel* Label42 = nullptr;
    TTabSheet* TabSheetPCX1 = nullptr;
    TComboBox* ComboBox8 = nullptr;
    TComboBox* ComboBox9 = nullptr;
    TLabel* Label46 = nullptr;
    TLabel* Label48 = nullptr;
    // ---- PNG ----
    TTabSheet* TabSheetPNG1 = nullptr;
    TComboBox* ComboBox10 = nullptr;
    TLabel* Label54 = nullptr;
    TPanel* Panel1 = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TComboBox* ComboBox11 = nullptr;
    TCheckBox* CheckBox6 = nullptr;
    TComboBox* ComboBox12 = nullptr;
    TLabel* Label51 = nullptr;
    TLabel* Label53 = nullptr;
    // ---- Targa ----
    TTabSheet* TabSheetTGA1 = nullptr;
    TComboBox* ComboBox14 = nullptr;
    TLabel* Label63 = nullptr;
    TPanel* Panel5 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TLabel* Label64 = nullptr;
    TEdit* Edit13 = nullptr;
    TLabel* Label65 = nullptr;
    TEdit* Edit14 = nullptr;
    TLabel* Label59 = nullptr;
    TLabel* Label61 = nullptr;
    // ---- JPEG 2000 ----
    TTabSheet* TabSheetJ20001 = nullptr;
    TTrackBar* TrackBar1 = nullptr;
    TEdit* Edit15 = nullptr;
    TLabel* Label71 = nullptr;
    TComboBox* ComboBox15 = nullptr;
    TLabel* Label68 = nullptr;
    TLabel* Label70 = nullptr;

    // ---- Set by the opener ----
    // Not owned: the parameters OK and Apply write into.
    TIOParamsVals* IOParams = nullptr;
    // Bit 0 all pages, bit 1 the page of IOParams's file type, bits 2 to 9
    // JPEG, TIFF, GIF, BMP, PCX, PNG, Targa and JPEG 2000.
    uint16_t PreviewPages = 0;
    bool Simplified = false;
    bool DefaultLockPreview = false;
    // Two-colour previews by threshold, else by ordered dither.
    bool BWByThreshold = true;
    std::string CancelCaption = "&Cancel";

    // ---- State ----
    // Handlers react only while true.
    bool ControlsReady = false;
    // False until the first set-up has run; previews wait for it.
    bool Activated = false;
    // The settings changed since the last preview: the result's palette is
    // not the one a save would use.
    bool PreviewOutdated = true;
    int32_t ProgressOffset = 0;
    int32_t ProgressDivisor = 1;
    TQkPreviewWorkingCopy Working;

    // False (and no dialog to show) when the set is {bit 1} alone after
    // adding the page of the current file type.
    bool SelectPages(uint16_t pages);
    void LocalizeCaptions(TMsgLanguage language);
    void LoadParams();
    void ShowParams();
    void UpdatePreview();
    static bool TiffLzwAvailable();
    static int32_t TiffCompressionToIndex(int32_t compression);
    static int32_t IndexToTiffCompression(int32_t index);
    // The page the active tab sheet edits.
    TQkPreviewPage ActivePreviewPage() const;

    // ---- Handlers ----
    void FormCreate(TObject* sender);
    void FormActivate(TObject* sender);
    void FormResize(TObject* sender);
    void PageControl1Changing(TObject* sender, bool& allowChange);
    void PageControl1Change(TObject* sender);
    void Brelvix1ViewChange(TObject* sender, int32_t change);
    void Brelvix1Progress(TObject* sender, int32_t percent);
    void SpeedButton1Click(TObject* sender);
    void Button3Click(TObject* sender);
    void Button1Click(TObject* sender);
    void Button4Click(TObject* sender);
    void TrackBar13Change(TObject* sender);
    void Edit22Change(TObject* sender);
    void TrackBar2Change(TObject* sender);
    void Edit16Change(TObject* sender);
    void ComboBox2Click(TObject* sender);
    void ComboBox16Change(TObject* sender);
    void ComboBox5Click(TObject* sender);
    void ComboBox18Change(TObject* sender);
    void ComboBox6Change(TObject* sender);
    void ComboBox8Change(TObject* sender);
    void ComboBox10Change(TObject* sender);
    void ComboBox14Click(TObject* sender);
    void TrackBar1Change(TObject* sender);
    void Edit15Change(TObject* sender);
    void Panel3Click(TObject* sender);
    void Panel4Click(TObject* sender);
    void Panel1Click(TObject* sender);
    void Panel5Click(TObject* sender);

private:
    void BindHandlers();
    void FindControls();
    void FindPageControls();
    void ShowPages();
    void ShowSimplifiedLayout();
    void FillCompressionLists();
    void ShowPage(TQkPreviewPage page);
    void ShowTiffParams();
    void ShowUncompressedSize(TQkPreviewPage page);
    // A rule found a change: preview it when Lock Preview is ticked.
    void Changed();
    void EnableApply();
    // A colour list's pick, stored as the working layout (GIF: bits);
    // true when it changed.
    bool TakeListLayout(const TComboBox& list, std::span<const TQkColorChoice> entries, TObject* sender);
    bool TakeGifBits(const TComboBox& list, TObject* sender);
    void WriteBack();
    void FollowSourceView();
    bool PickGifColor(TPanel& panel);
    void PickBackground(TPanel& panel);
    void ComputePreview(TQkPreviewPage page);
    void TakeSettings(TQkPreviewPage page, TIOParamsVals& src) const;
    void SaveSource(TStream& stream, int32_t fileType);
    void ShowCompressedSize(TQkPreviewPage page, int64_t size);
    bool CopySource();
};
